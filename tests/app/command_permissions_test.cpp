// Which page calls reach the shell's modules and the command dispatcher.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_permissions.hpp"

namespace ondrel::app {
namespace {

const CommandCaller main_page{"main", "main", true};

std::string refused(const std::string& command) { return "Command " + command + " not allowed by ACL"; }

TEST(CommandPermissions, GrantTableHoldsExactlyTheTwentyNineModuleCommands) {
  const auto& table = grant_table();
  ASSERT_EQ(table.allowed.size(), 29u);
  for (const auto& [key, grants] : table.allowed) {
    EXPECT_TRUE(key.starts_with("plugin:")) << key;
    ASSERT_EQ(grants.size(), 1u) << key;
    EXPECT_EQ(grants[0].window_patterns, std::vector<std::string>{"main"}) << key;
    EXPECT_TRUE(grants[0].webview_patterns.empty()) << key;
    EXPECT_TRUE(grants[0].local_origin) << key;
  }
}

TEST(CommandPermissions, ModuleCommandsFromTheMainWindow) {
  struct Case {
    const char* command;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"plugin:window|toggle_maximize", true},
      {"plugin:window|internal_toggle_maximize", true},
      {"plugin:window|start_dragging", true},
      {"plugin:window|maximize", false},
      {"plugin:window|unmaximize", false},
      {"plugin:window|close", false},
      {"plugin:event|listen", true},
      {"plugin:event|unlisten", true},
      {"plugin:event|emit", false},
      {"plugin:event|emit_to", false},
      {"plugin:updater|check", true},
      {"plugin:updater|download", false},
      {"plugin:updater|install", false},
      {"plugin:updater|download_and_install", false},
      {"plugin:opener|open_url", false},
      {"plugin:opener|open_path", false},
      {"plugin:process|exit", false},
      {"plugin:process|restart", false},
      {"plugin:deep-link|get_current", false},
      {"plugin:deep-link|register", false},
      {"plugin:webview|set_webview_zoom", true},
      {"plugin:webview|print", false},
      {"plugin:webview|create_webview", false},
      {"plugin:resources|close", true},
      {"plugin:app|version", false},
      {"plugin:path|resolve_directory", false},
      {"plugin:window|show ", false},
      {"plugin:Window|show", false},
  };
  for (const auto& c : cases) {
    auto decision = decide_command_access(grant_table(), c.command, main_page);
    if (c.allowed) {
      ASSERT_TRUE(decision) << c.command << ": " << decision.error();
      EXPECT_EQ(*decision, CommandRoute::shell_module) << c.command;
    } else {
      ASSERT_FALSE(decision) << c.command;
      EXPECT_EQ(decision.error(), refused(c.command));
    }
  }
}

TEST(CommandPermissions, AllSixteenNotificationCommandsRun) {
  int granted = 0;
  for (const auto& [key, grants] : grant_table().allowed) {
    if (!key.starts_with("plugin:notification|")) continue;
    ++granted;
    EXPECT_TRUE(decide_command_access(grant_table(), key, main_page)) << key;
  }
  EXPECT_EQ(granted, 16);
}

TEST(CommandPermissions, GrantedCommandsAreRefusedOutsideTheMainWindowOrFromRemoteContent) {
  const std::vector<CommandCaller> strangers = {
      {"settings", "settings", true},
      {"main-2", "main", true},
      {"", "", true},
      {"main", "main", false},
  };
  for (const auto& caller : strangers) {
    for (const auto& [key, grants] : grant_table().allowed) {
      auto decision = decide_command_access(grant_table(), key, caller);
      ASSERT_FALSE(decision) << key << " from " << caller.window_label;
      EXPECT_EQ(decision.error(), refused(key));
    }
  }
}

TEST(CommandPermissions, ApplicationCommandsGoToTheDispatcherOnlyFromOurOwnPage) {
  for (const char* command : {"reveal_main_window", "no_such_command", "", "Plugin:window|show"}) {
    auto decision = decide_command_access(grant_table(), command, main_page);
    ASSERT_TRUE(decision) << command;
    EXPECT_EQ(*decision, CommandRoute::application);
  }
  auto remote = decide_command_access(grant_table(), "reveal_main_window", {"main", "main", false});
  ASSERT_FALSE(remote);
  EXPECT_EQ(remote.error(), "Command reveal_main_window not allowed by ACL");
  auto other_window = decide_command_access(grant_table(), "reveal_main_window", {"other", "other", true});
  ASSERT_FALSE(other_window);
  EXPECT_EQ(other_window.error(), "Command reveal_main_window not allowed by ACL");
}

TEST(CommandPermissions, GlobPatterns) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"main", "main", true},      {"main", "main2", false},   {"main", "mai", false},
      {"main", "", false},         {"*", "", true},            {"*", "anything", true},
      {"ma*", "main", true},       {"m*n", "main", true},      {"m*n", "mains", false},
      {"m?in", "main", true},      {"m?in", "min", false},     {"*a*", "main", true},
      {"a*b*c", "aXbYbZc", true},  {"a*b*c", "aXbYbZ", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(glob_matches(c.pattern, c.text), c.matches) << c.pattern << " ~ " << c.text;
  }
}

}  // namespace
}  // namespace ondrel::app
