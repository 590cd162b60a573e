// The route of page calls, against a recording stand-in for the window shell.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/command_bridge.hpp"
#include "recording_shell.hpp"

namespace ondrel::app {
namespace {

using platform::BridgeCall;
using platform::BridgeReply;

using testing::RecordingShell;

struct Answer {
  bool taken = false;
  std::optional<bool> resolved;
  std::string json;
};

Answer call(const platform::Shell::CommandHandler& bridge, const std::string& command,
            const std::string& args = "{}", bool local = true, const std::string& window = "main") {
  Answer answer;
  {
    BridgeReply reply([&](bool resolved, std::string json) {
      answer.resolved = resolved;
      answer.json = std::move(json);
    });
    answer.taken = bridge(BridgeCall{window, window, local, command, args}, reply);
    if (!answer.taken) reply.reject("\"released\"");
  }
  return answer;
}

TEST(CommandBridge, GrantsFirstThenModuleCommandsOnTheShellAndTheRestToTheApplication) {
  RecordingShell shell;
  std::vector<std::string> application_calls;
  auto bridge = make_command_bridge(shell, [&](const BridgeCall& c, BridgeReply& reply) {
    application_calls.push_back(c.command + " " + c.args_json);
    if (c.command != "reveal_main_window") return false;
    reply.resolve("null");
    return true;
  });

  struct Case {
    std::string command;
    std::string args;
    bool taken;
    bool resolved;
    std::string json;
  };
  const std::vector<Case> cases = {
      {"reveal_main_window", R"({"failure":null})", true, true, "null"},
      {"no_such_command", "{}", false, false, "\"released\""},
      {"plugin:window|show", "{}", true, true, "null"},
      {"plugin:window|minimize", "{}", true, true, "null"},
      {"plugin:window|toggle_maximize", "{}", true, true, "null"},
      {"plugin:window|is_maximized", "{}", true, true, "false"},
      {"plugin:window|is_decorated", "{}", true, true, "false"},
      {"plugin:event|listen", R"({"event":"x"})", true, true, "null"},
      {"plugin:webview|set_webview_zoom", R"({"value":1.5})", true, true, "null"},
      {"plugin:webview|set_webview_zoom", R"({"value":"big"})", true, false,
       "\"invalid args `value` for command `set_webview_zoom`\""},
      {"plugin:window|maximize", "{}", true, false, "\"Command plugin:window|maximize not allowed by ACL\""},
      {"plugin:opener|open_url", "{}", true, false, "\"Command plugin:opener|open_url not allowed by ACL\""},
      {"plugin:updater|check", "{}", false, false, "\"released\""},
  };
  for (const auto& c : cases) {
    const auto answer = call(bridge, c.command, c.args);
    EXPECT_EQ(answer.taken, c.taken) << c.command;
    ASSERT_TRUE(answer.resolved.has_value()) << c.command;
    EXPECT_EQ(*answer.resolved, c.resolved) << c.command;
    EXPECT_EQ(answer.json, c.json) << c.command;
  }
  EXPECT_EQ(shell.log, (std::vector<std::string>{"show main", "minimize main", "maximize main", "zoom 1.500000 main"}));
  EXPECT_EQ(application_calls,
            (std::vector<std::string>{R"(reveal_main_window {"failure":null})", "no_such_command {}"}));

  shell.maximized = true;
  call(bridge, "plugin:window|internal_toggle_maximize");
  EXPECT_EQ(shell.log.back(), "unmaximize main");

  // Remote content and other windows reach neither the shell nor the application.
  for (const auto& [local, window] : std::vector<std::pair<bool, std::string>>{{false, "main"}, {true, "other"}}) {
    for (const char* command : {"reveal_main_window", "plugin:window|show"}) {
      const auto answer = call(bridge, command, "{}", local, window);
      EXPECT_TRUE(answer.taken);
      EXPECT_EQ(answer.json, "\"Command " + std::string(command) + " not allowed by ACL\"");
    }
  }
  EXPECT_EQ(application_calls.size(), 2u);
  EXPECT_EQ(shell.log.size(), 5u);
}

}  // namespace
}  // namespace ondrel::app
