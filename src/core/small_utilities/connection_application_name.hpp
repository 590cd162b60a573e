#pragma once
// The application name announced to database servers (PostgreSQL application_name), set when the
// settings are applied and read by every connection attempt.

#include <string>
#include <string_view>

namespace ondrel::utilities {

// Replaces the configured name.
void set_connection_application_name(std::string_view configured);
// The configured name trimmed of white space, or "Ondrel" when that leaves nothing.
std::string connection_application_name();

}  // namespace ondrel::utilities
