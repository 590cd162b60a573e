// A second desktop start and the native menu's activations, as the running instance sees them.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/native_menu.hpp"
#include "app/second_start.hpp"

namespace ondrel::app {
namespace {

TEST(SecondStart, RelayStartsAreIgnoredEverythingElseBringsTheWindowForward) {
  struct Case {
    std::vector<std::string> args;
    SecondStartAction action;
  };
  const std::vector<Case> cases = {
      {{"/usr/bin/ondrel"}, SecondStartAction::bring_forward},
      {{}, SecondStartAction::bring_forward},
      {{"/usr/bin/ondrel", "/home/u/data.sqlite"}, SecondStartAction::bring_forward},
      {{"/usr/bin/ondrel", "mcp"}, SecondStartAction::ignore},
      {{"/usr/bin/ondrel", "mcp", "--verbose"}, SecondStartAction::ignore},
      {{"/usr/bin/ondrel", "--mcp-background"}, SecondStartAction::ignore},
      {{"/usr/bin/ondrel", "a.sql", "--mcp-background"}, SecondStartAction::ignore},
      {{"/usr/bin/ondrel", "a.sql", "mcp"}, SecondStartAction::bring_forward},
      {{"/usr/bin/ondrel", "MCP"}, SecondStartAction::bring_forward},
      {{"/usr/bin/ondrel", "--mcp-background=1"}, SecondStartAction::bring_forward},
      // The program path is never looked at.
      {{"--mcp-background"}, SecondStartAction::bring_forward},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& arg : c.args) joined += arg + " ";
    EXPECT_EQ(second_start_action(c.args), c.action) << joined;
  }
}

TEST(NativeMenu, BuiltInItems) {
  const auto menu = built_in_menu();
  ASSERT_EQ(menu.size(), 2u);
  EXPECT_EQ(menu[0].label, "File");
  ASSERT_EQ(menu[0].items.size(), 2u);
  EXPECT_EQ(menu[0].items[0].id, "close-tab");
  EXPECT_EQ(menu[0].items[0].label, "Close current tab");
  EXPECT_EQ(menu[0].items[0].accelerator, "CmdOrCtrl+W");
  EXPECT_EQ(menu[0].items[1].id, "reopen-closed-tab");
  EXPECT_EQ(menu[0].items[1].accelerator, "CmdOrCtrl+Shift+T");
  EXPECT_EQ(menu[1].label, "Help");
  ASSERT_EQ(menu[1].items.size(), 3u);
  EXPECT_EQ(menu[1].items[0].label, "Report a problem\xE2\x80\xA6");
  EXPECT_EQ(menu[1].items[1].label, "Send feedback\xE2\x80\xA6");
  EXPECT_EQ(menu[1].items[2].label, "Updates and changelog\xE2\x80\xA6");
  EXPECT_EQ(menu[1].items[2].id, "check-for-updates");
  for (const auto& item : menu[1].items) EXPECT_TRUE(item.accelerator.empty());
}

TEST(NativeMenu, ActivationsBecomePageEvents) {
  struct Case {
    const char* id;
    std::optional<std::string> event;
    std::string payload;
  };
  const std::vector<Case> cases = {
      {"close-tab", "close-tab", "null"},
      {"reopen-closed-tab", "reopen-closed-tab", "null"},
      {"report-problem", "report-problem", "null"},
      {"send-feedback", "send-feedback", "null"},
      {"check-for-updates", "check-for-updates", "null"},
      {"title-bar:", "native-menu-command", "\"\""},
      {"title-bar:close-tab", "native-menu-command", "\"close-tab\""},
      {"title-bar:say \"hi\"", "native-menu-command", R"("say \"hi\"")"},
      {"CLOSE-TAB", std::nullopt, ""},
      {"close-tab ", std::nullopt, ""},
      {"title-bar", std::nullopt, ""},
      {"", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const auto event = menu_event_for_item(c.id);
    ASSERT_EQ(event.has_value(), c.event.has_value()) << c.id;
    if (!event) continue;
    EXPECT_EQ(event->name, *c.event) << c.id;
    EXPECT_EQ(event->payload_json, c.payload) << c.id;
  }
}

}  // namespace
}  // namespace ondrel::app
