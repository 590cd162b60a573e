#pragma once
// The SQL run commands: preparing a statement, running it with its results streamed to the page,
// cancelling a run and acknowledging what the page has received.

#include <array>

#include "commands/dispatch/command_binding.hpp"
#include "commands/sql/sql_run_commands.hpp"

namespace ondrel::commands {

inline constexpr std::array kSqlCommandBindings{
    async_binding<kStartSqlQueryParameters, start_sql_query_command>("start_sql_query"),
    async_binding<kAckSqlQueryBatchParameters, ack_sql_query_batch_command>("ack_sql_query_batch"),
    async_binding<kCancelSqlParameters, cancel_sql_command>("cancel_sql"),
};

}  // namespace ondrel::commands
