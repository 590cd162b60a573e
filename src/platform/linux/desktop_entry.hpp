#pragma once
// The freedesktop files behind a per-user link-scheme handler: a desktop entry that names the
// program, and the user's default-application list (mimeapps.list) that points the scheme at it.

#include <string>
#include <string_view>

#include "base/expected.hpp"

namespace ondrel::platform::xdg {

// One argument of a desktop entry's Exec key, quoted and escaped as the Desktop Entry rules
// require (quoting rules first, then the string-value escapes, "%" doubled). Control characters
// cannot be carried and are refused.
Expected<std::string, std::string> exec_argument(std::string_view argument);

// The whole desktop entry: an application that takes one URL ("%u") and declares
// "x-scheme-handler/<scheme>", hidden from application menus.
Expected<std::string, std::string> scheme_handler_entry(std::string_view application_name, std::string_view scheme,
                                                        std::string_view executable);

// `mimeapps` with "<mime_type>=<desktop_file>" in its [Default Applications] group: an existing
// line of that type in the group is replaced, otherwise the line is added at the end of the group
// (the group is added when missing). Every other line stays as it was.
std::string with_default_application(std::string_view mimeapps, std::string_view mime_type,
                                     std::string_view desktop_file);

}  // namespace ondrel::platform::xdg
