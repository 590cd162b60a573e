#pragma once
// The menu model the page may send: submenus of items and separators. It is checked to be well
// formed and then has no effect; the built-in menu stays.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "contracts/json_reader.hpp"

namespace ondrel::commands {

enum class NativeMenuRole { edit, view, window, help };

struct NativeMenuItem {
  std::string id;
  std::string label;
  bool enabled = false;
  std::optional<bool> checked;
  std::optional<std::string> accelerator;
};

struct NativeMenuSeparator {};

// Tagged by its key "kind": "item" or "separator". An array form carries the tag first.
struct NativeMenuEntry {
  std::variant<NativeMenuItem, NativeMenuSeparator> entry;
  static json::Read<NativeMenuEntry> from_json(const Json& value);
};

struct NativeSubmenu {
  std::string id;
  std::string label;
  std::vector<NativeMenuEntry> items;
  std::optional<NativeMenuRole> role;
  static json::Read<NativeSubmenu> from_json(const Json& value);
};

struct NativeMenuModel {
  std::vector<NativeMenuEntry> app_items;
  std::vector<NativeSubmenu> menus;
  static json::Read<NativeMenuModel> from_json(const Json& value);
};

}  // namespace ondrel::commands
