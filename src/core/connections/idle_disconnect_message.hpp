#pragma once
// The message shown when the connection monitor closes a session that sat idle too long.

#include <cstdint>
#include <string>

namespace ondrel::connections {

// "Disconnected after 1 minute without activity.", "... 2 hours ...", "... 90 minutes ...": whole
// minutes, or whole hours from 61 minutes up when the minutes make whole hours.
std::string idle_disconnect_message(std::uint64_t idle_seconds);

}  // namespace ondrel::connections
