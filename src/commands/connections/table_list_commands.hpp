#pragma once
// "list_postgres_tables": the schemas and tables of a saved profile's session for the object tree,
// whatever the profile's engine; the session is opened first when the profile has none.

#include <string>

#include <asio/awaitable.hpp>

#include "commands/dispatch/command_call.hpp"
#include "commands/dispatch/command_parameters.hpp"
#include "core/connections/connection_manager.hpp"
#include "core/store/profile_store_state.hpp"

namespace ondrel::commands {

inline constexpr auto kListPostgresTablesParameters =
    parameters(json_arg<std::string>("profileId"), json_arg<bool>("refresh"), state_arg<store::ProfileStoreState>(),
               state_arg<connections::ConnectionManager>());
asio::awaitable<void> list_postgres_tables_command(CommandCall& call, std::string& profile_id, bool& refresh,
                                                   store::ProfileStoreState* profile_store,
                                                   connections::ConnectionManager* connections);

}  // namespace ondrel::commands
