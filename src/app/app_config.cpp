#include "app/app_config.hpp"

#include <algorithm>

#include "contracts/build_info.hpp"

namespace ondrel::app {
namespace {

AppConfig build_app_config() {
  AppConfig config;
  config.product_name = std::string(product_name);
  config.version = std::string(ondrel::app_version);
  config.identifier = std::string(app_identifier);

  WindowConfig main;
  main.label = std::string(main_window_label);
  main.page = "index.html";
  main.title = config.product_name;
  main.width = 1200;
  main.height = 800;
  main.min_width = 900;
  main.min_height = 600;
  main.centered = true;
  main.resizable = true;
  main.visible = false;
  main.decorations = false;
  main.transparent = true;
  main.shadow = true;
  main.focus_on_show = true;
  main.zoom_hotkeys = false;
  main.background_throttling = false;
  config.windows.push_back(std::move(main));

  std::string connect_src = std::string(ipc_scheme_source) + " " + std::string(ipc_origin) + " " +
                            std::string(feedback_origin);
  config.csp = {
      {"default-src", "'self'"},
      {"connect-src", std::move(connect_src)},
      {"img-src", "'self' data:"},
      {"style-src", "'self' 'unsafe-inline'"},
  };
  config.csp_exempt = {"style-src"};
  config.dev_url = "http://localhost:1420/";

  config.plugins = nlohmann::ordered_json::object();
  config.plugins["deep-link"] = {{"desktop", {{"schemes", {std::string(deep_link_scheme)}}}}};
  // Each deployment configures the public key its releases are signed with; without one the
  // updater has nothing to verify against and installs nothing.
  config.plugins["updater"] = {{"pubkey", ""}};
  return config;
}

}  // namespace

const AppConfig& app_config() {
  static const AppConfig config = build_app_config();
  return config;
}

std::string content_security_policy_header(const AppConfig& config,
                                           const std::vector<std::string>& script_hashes) {
  std::string script_src = "'self'";
  for (const auto& hash : script_hashes) {
    script_src += ' ';
    script_src += hash;
  }
  std::string header;
  bool has_script_src = false;
  for (const auto& [directive, sources] : config.csp) {
    std::string value = sources;
    if (directive == "script-src") {
      has_script_src = true;
      const bool exempt = std::find(config.csp_exempt.begin(), config.csp_exempt.end(), directive) !=
                          config.csp_exempt.end();
      if (!exempt) value = sources + " " + script_src;
    }
    if (!header.empty()) header += "; ";
    header += directive;
    header += ' ';
    header += value;
  }
  if (!has_script_src) {
    if (!header.empty()) header += "; ";
    header += "script-src " + script_src;
  }
  return header;
}

}  // namespace ondrel::app
