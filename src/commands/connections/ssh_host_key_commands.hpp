#pragma once
// The SSH host key a connection attempt is waiting on, for the page's trust prompt.

#include "commands/dispatch/command_call.hpp"

namespace ondrel::commands {

void pending_ssh_host_key_command(CommandCall& call);

}  // namespace ondrel::commands
