#include "commands/connections/sqlserver_account_commands.hpp"

#include <utility>

#include "commands/dispatch/command_answer.hpp"
#include "commands/dispatch/command_parameters.hpp"
#include "core/connections/connection_manager.hpp"
#include "core/sqlserver/windows_account.hpp"

namespace ondrel::commands {

// The connection manager is taken but not used: without it the command fails as its neighbours do.
void sqlserver_windows_account_command(CommandCall& call) {
  auto decoded = decode_parameters(call, state_arg<connections::ConnectionManager>("connections"));
  if (!decoded) return call.reject_text(std::move(decoded).error());
  call.resolve(answer_json(sqlserver::windows_account_name()));
}

}  // namespace ondrel::commands
