#pragma once
// The application's native menu and how its activations reach the page: the page decides what each
// item does, the backend only forwards the activation as an event.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell.hpp"

namespace ondrel::app {

// File: close and reopen tabs; Help: report a problem, send feedback, updates.
std::vector<platform::MenuSubmenu> built_in_menu();

struct MenuEvent {
  std::string name;
  std::string payload_json;
};

// The event an activated item raises: "native-menu-command" with the id after "title-bar:", an
// event named like one of the built-in ids, or nothing for any other id.
std::optional<MenuEvent> menu_event_for_item(std::string_view item_id);

}  // namespace ondrel::app
