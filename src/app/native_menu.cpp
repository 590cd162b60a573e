#include "app/native_menu.hpp"

#include <nlohmann/json.hpp>

namespace ondrel::app {
namespace {

constexpr std::string_view title_bar_prefix = "title-bar:";
constexpr std::string_view built_in_ids[] = {"close-tab", "reopen-closed-tab", "report-problem", "send-feedback",
                                             "check-for-updates"};

}  // namespace

std::vector<platform::MenuSubmenu> built_in_menu() {
  return {
      {"File",
       {{"close-tab", "Close current tab", "CmdOrCtrl+W"},
        {"reopen-closed-tab", "Reopen closed tab", "CmdOrCtrl+Shift+T"}}},
      {"Help",
       {{"report-problem", "Report a problem\u2026", ""},
        {"send-feedback", "Send feedback\u2026", ""},
        {"check-for-updates", "Updates and changelog\u2026", ""}}},
  };
}

std::optional<MenuEvent> menu_event_for_item(std::string_view item_id) {
  if (item_id.starts_with(title_bar_prefix)) {
    return MenuEvent{"native-menu-command", nlohmann::json(std::string(item_id.substr(title_bar_prefix.size()))).dump()};
  }
  for (auto id : built_in_ids) {
    if (item_id == id) return MenuEvent{std::string(id), "null"};
  }
  return std::nullopt;
}

}  // namespace ondrel::app
