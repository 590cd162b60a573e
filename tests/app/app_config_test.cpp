// The fixed configuration of the desktop application and the policy sent with its page.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "app/app_config.hpp"

namespace ondrel::app {
namespace {

// Splits a policy header into directive -> sources.
std::map<std::string, std::string> directives(const std::string& header) {
  std::map<std::string, std::string> out;
  std::stringstream in(header);
  std::string part;
  while (std::getline(in, part, ';')) {
    while (!part.empty() && part.front() == ' ') part.erase(part.begin());
    const auto space = part.find(' ');
    EXPECT_NE(space, std::string::npos) << part;
    EXPECT_FALSE(out.contains(part.substr(0, space))) << "directive twice: " << part;
    out[part.substr(0, space)] = part.substr(space + 1);
  }
  return out;
}

TEST(AppConfig, IdentityAndTheOneHiddenFramelessMainWindow) {
  const auto& config = app_config();
  EXPECT_EQ(config.product_name, "Ondrel");
  EXPECT_EQ(config.version, "1.0.0");
  EXPECT_EQ(config.identifier, "com.ondrel.app");
  ASSERT_EQ(config.windows.size(), 1u);
  const auto& main = config.windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.page, "index.html");
  EXPECT_EQ(main.title, "Ondrel");
  EXPECT_EQ(main.width, 1200);
  EXPECT_EQ(main.height, 800);
  EXPECT_EQ(main.min_width, 900);
  EXPECT_EQ(main.min_height, 600);
  EXPECT_TRUE(main.centered);
  EXPECT_TRUE(main.resizable);
  EXPECT_FALSE(main.visible);
  EXPECT_FALSE(main.decorations);
  EXPECT_TRUE(main.transparent);
  EXPECT_TRUE(main.shadow);
  EXPECT_FALSE(main.zoom_hotkeys);
  EXPECT_FALSE(main.background_throttling);
  EXPECT_EQ(config.dev_url, "http://localhost:1420/");
}

TEST(AppConfig, PluginSettingsNameTheDeepLinkSchemeAndTheUpdaterKeyOnly) {
  const auto& plugins = app_config().plugins;
  ASSERT_EQ(plugins.size(), 2u);
  EXPECT_EQ(plugins.at("deep-link").dump(), R"({"desktop":{"schemes":["ondrel"]}})");
  ASSERT_TRUE(plugins.at("updater").is_object());
  EXPECT_EQ(plugins.at("updater").size(), 1u);
  EXPECT_TRUE(plugins.at("updater").contains("pubkey"));
  EXPECT_FALSE(plugins.at("updater").contains("endpoints"));
}

TEST(AppConfig, PolicyGetsScriptSourcesAndKeepsExemptDirectivesAsConfigured) {
  const auto& config = app_config();
  const auto plain = directives(content_security_policy_header(config, {}));
  EXPECT_EQ(plain.size(), 5u);
  EXPECT_EQ(plain.at("default-src"), "'self'");
  EXPECT_EQ(plain.at("connect-src"), "ipc: http://ipc.localhost https://feedback.ondrel.app");
  EXPECT_EQ(plain.at("img-src"), "'self' data:");
  EXPECT_EQ(plain.at("style-src"), "'self' 'unsafe-inline'");
  EXPECT_EQ(plain.at("script-src"), "'self'");

  const std::string hash = "'sha256-" + std::string(43, 'A') + "='";
  const auto hashed = directives(content_security_policy_header(config, {hash, hash + "x"}));
  EXPECT_EQ(hashed.at("script-src"), "'self' " + hash + " " + hash + "x");
  EXPECT_EQ(hashed.at("style-src"), "'self' 'unsafe-inline'");

  AppConfig exempt_scripts = config;
  exempt_scripts.csp.emplace_back("script-src", "'none'");
  exempt_scripts.csp_exempt.push_back("script-src");
  EXPECT_EQ(directives(content_security_policy_header(exempt_scripts, {hash})).at("script-src"), "'none'");
}

}  // namespace
}  // namespace ondrel::app
