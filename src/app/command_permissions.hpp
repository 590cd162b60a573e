#pragma once
// Which page calls the shell may run. Shell module commands ("plugin:<module>|<command>") run only
// when the grant table holds them for the calling window and origin; the application's own
// commands run only from our own page and go to the command dispatcher, which decides whether they
// exist.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.hpp"

namespace ondrel::app {

struct CommandGrant {
  std::vector<std::string> window_patterns;   // glob patterns on the calling window's label
  std::vector<std::string> webview_patterns;  // glob patterns on the calling web view's label
  bool local_origin = true;                   // our own page, not remote content
};

struct GrantTable {
  std::map<std::string, std::vector<CommandGrant>> allowed;  // command key -> grants
};

// The one capability of the application: 29 shell module commands, window "main", local content.
const GrantTable& grant_table();

struct CommandCaller {
  std::string_view window_label;
  std::string_view webview_label;
  bool local_origin = false;  // the call comes from the page the shell serves from the bundle
};

enum class CommandRoute {
  shell_module,  // run by the shell itself
  application,   // handed to the command dispatcher
};

// Decides a page call. A refusal carries the text the page's call fails with.
Expected<CommandRoute, std::string> decide_command_access(const GrantTable& table,
                                                          std::string_view command,
                                                          const CommandCaller& caller);

// Glob match with "*" (any run of characters) and "?" (one character).
bool glob_matches(std::string_view pattern, std::string_view text);

}  // namespace ondrel::app
