#pragma once
// The settings values that govern database work everywhere in the process: the timeout
// multiplier, the default connect timeout, the statement row cap, and a copy of the whole
// connectionsSafety section for code that needs more of it. Built-in defaults until the stored
// settings are applied at start-up; replaced whenever the user saves settings.

#include <cstdint>
#include <string>

#include "contracts/settings.hpp"

namespace ondrel::settings {

// Makes the document's process-wide values current for every later operation. Never fails.
void apply_process_settings(const SettingsDocument& document);

// The multiplier every database deadline is scaled by: 1, 2 or 4.
int current_timeout_multiplier() noexcept;
std::uint32_t current_connect_timeout_seconds() noexcept;
std::uint32_t current_max_result_rows() noexcept;
// A copy of the section in force, taken under a shared lock.
ConnectionsSafetySettings current_connections_safety();
// The application name announced to database servers (PostgreSQL application_name) and by which
// the application knows its own server sessions: the applicationName setting in force trimmed of
// white space, or "Ondrel" when that leaves nothing.
std::string connection_application_name();

}  // namespace ondrel::settings
