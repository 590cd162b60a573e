#pragma once
// Making this program the user's handler of the application's link scheme ("ondrel:" links), so
// that the desktop hands such links to it as a command-line argument.

#include <filesystem>
#include <string>

#include "base/expected.hpp"

namespace ondrel::platform {

struct LinkSchemeHandler {
  std::string scheme;                // "ondrel"
  std::string application_name;      // shown by the desktop where it names the handler
  std::string handler_id;            // names the handler for the desktop ("com.ondrel.app.url-handler")
  std::filesystem::path executable;  // the program the links are handed to
};

// Registers the handler for the current user; registering again replaces the earlier entry.
// The error text says what could not be written.
Expected<void, std::string> register_link_scheme_handler(const LinkSchemeHandler& handler);

}  // namespace ondrel::platform
