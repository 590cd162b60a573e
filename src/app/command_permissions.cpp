#include "app/command_permissions.hpp"

namespace ondrel::app {
namespace {

constexpr std::string_view granted_commands[] = {
    "plugin:event|listen",
    "plugin:event|unlisten",
    "plugin:notification|batch",
    "plugin:notification|cancel",
    "plugin:notification|check_permissions",
    "plugin:notification|create_channel",
    "plugin:notification|delete_channel",
    "plugin:notification|get_active",
    "plugin:notification|get_pending",
    "plugin:notification|is_permission_granted",
    "plugin:notification|list_channels",
    "plugin:notification|notify",
    "plugin:notification|permission_state",
    "plugin:notification|register_action_types",
    "plugin:notification|register_listener",
    "plugin:notification|remove_active",
    "plugin:notification|request_permission",
    "plugin:notification|show",
    "plugin:resources|close",
    "plugin:updater|check",
    "plugin:webview|set_webview_zoom",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|is_decorated",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximized",
    "plugin:window|minimize",
    "plugin:window|show",
    "plugin:window|start_dragging",
    "plugin:window|toggle_maximize",
};

constexpr std::string_view module_prefix = "plugin:";

GrantTable build_grant_table() {
  GrantTable table;
  for (auto key : granted_commands) {
    table.allowed[std::string(key)] = {CommandGrant{{"main"}, {}, true}};
  }
  return table;
}

bool grant_matches(const CommandGrant& grant, const CommandCaller& caller) {
  if (grant.local_origin != caller.local_origin) return false;
  for (const auto& pattern : grant.webview_patterns) {
    if (glob_matches(pattern, caller.webview_label)) return true;
  }
  for (const auto& pattern : grant.window_patterns) {
    if (glob_matches(pattern, caller.window_label)) return true;
  }
  return false;
}

std::string refusal(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

}  // namespace

const GrantTable& grant_table() {
  static const GrantTable table = build_grant_table();
  return table;
}

Expected<CommandRoute, std::string> decide_command_access(const GrantTable& table,
                                                          std::string_view command,
                                                          const CommandCaller& caller) {
  const bool module_command = command.starts_with(module_prefix);
  const auto found = table.allowed.find(std::string(command));
  if (found != table.allowed.end()) {
    for (const auto& grant : found->second) {
      if (grant_matches(grant, caller)) {
        return module_command ? CommandRoute::shell_module : CommandRoute::application;
      }
    }
  }
  // No application manifest exists, so our own page in the main window reaches every application
  // command; remote content and any other window would need a grant, and none is given.
  if (!module_command && caller.local_origin && caller.window_label == "main") {
    return CommandRoute::application;
  }
  return Unexpected(refusal(command));
}

bool glob_matches(std::string_view pattern, std::string_view text) {
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace ondrel::app
