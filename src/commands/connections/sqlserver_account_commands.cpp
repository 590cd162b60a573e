#include "commands/connections/sqlserver_account_commands.hpp"

#include "commands/dispatch/command_answer.hpp"
#include "core/sqlserver/windows_account.hpp"

namespace ondrel::commands {

void sqlserver_windows_account_command(CommandCall& call, connections::ConnectionManager* /*connections*/) {
  call.resolve(answer_json(sqlserver::windows_account_name()));
}

}  // namespace ondrel::commands
