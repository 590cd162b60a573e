#pragma once
// The account integrated SQL Server sign-in would use, for the connection dialog.

#include "commands/dispatch/command_call.hpp"

namespace ondrel::commands {

void sqlserver_windows_account_command(CommandCall& call);

}  // namespace ondrel::commands
