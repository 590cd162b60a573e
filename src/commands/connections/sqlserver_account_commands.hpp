#pragma once
// The account integrated SQL Server sign-in would use, for the connection dialog.

#include "commands/dispatch/command_call.hpp"
#include "commands/dispatch/command_parameters.hpp"
#include "core/connections/connection_manager.hpp"

namespace ondrel::commands {

// The connection manager is taken but not used: without it the command fails as its neighbours do.
inline constexpr auto kSqlServerWindowsAccountParameters = parameters(state_arg<connections::ConnectionManager>());
void sqlserver_windows_account_command(CommandCall& call, connections::ConnectionManager* connections);

}  // namespace ondrel::commands
