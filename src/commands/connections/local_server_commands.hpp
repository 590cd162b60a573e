#pragma once
// "probe_local_database_servers": which database servers answer on their usual ports of this
// machine, for the connection dialog.

#include <cstdint>
#include <vector>

#include <asio/awaitable.hpp>

#include "commands/dispatch/command_call.hpp"
#include "commands/dispatch/command_parameters.hpp"

namespace ondrel::commands {

inline constexpr auto kProbeLocalDatabaseServersParameters = parameters(json_arg<std::vector<std::uint16_t>>("skipPorts"));
asio::awaitable<void> probe_local_database_servers_command(CommandCall& call, std::vector<std::uint16_t>& skip_ports);

}  // namespace ondrel::commands
