#pragma once
// The connection commands: the connection tree, connecting and disconnecting, saving profiles,
// connection tests, local server discovery, and what the connection dialogs ask of the system
// (the SSH host key an attempt waits on, the account integrated SQL Server sign-in would use).

#include <array>

#include "commands/connections/local_server_commands.hpp"
#include "commands/connections/sqlserver_account_commands.hpp"
#include "commands/connections/ssh_host_key_commands.hpp"
#include "commands/connections/table_list_commands.hpp"
#include "commands/dispatch/command_binding.hpp"

namespace ondrel::commands {

inline constexpr std::array kConnectionCommandBindings{
    sync_binding<kPendingSshHostKeyParameters, pending_ssh_host_key_command>("pending_ssh_host_key"),
    async_binding<kProbeLocalDatabaseServersParameters, probe_local_database_servers_command>(
        "probe_local_database_servers"),
    sync_binding<kSqlServerWindowsAccountParameters, sqlserver_windows_account_command>("sqlserver_windows_account"),
    async_binding<kListPostgresTablesParameters, list_postgres_tables_command>("list_postgres_tables"),
};

}  // namespace ondrel::commands
