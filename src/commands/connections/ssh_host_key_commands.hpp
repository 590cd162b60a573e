#pragma once
// The SSH host key a connection attempt is waiting on, for the page's trust prompt.

#include <cstdint>
#include <string>

#include "commands/dispatch/command_call.hpp"
#include "commands/dispatch/command_parameters.hpp"

namespace ondrel::commands {

inline constexpr auto kPendingSshHostKeyParameters =
    parameters(json_arg<std::string>("host"), json_arg<std::uint16_t>("port"));
void pending_ssh_host_key_command(CommandCall& call, const std::string& host, std::uint16_t port);

}  // namespace ondrel::commands
