#pragma once
// Running a prepared plan and the page's handles on the run: "start_sql_query" answers the job's
// identity at once and streams the results as run messages; "ack_sql_query_batch" lets the next
// batch out; "cancel_sql" stops the run.

#include <memory>

#include <asio/awaitable.hpp>

#include "commands/dispatch/command_call.hpp"
#include "commands/dispatch/command_parameters.hpp"
#include "core/connections/connection_manager.hpp"
#include "core/sql_jobs/sql_run_controls.hpp"
#include "core/sql_jobs/start_sql_job.hpp"
#include "core/store/profile_store_state.hpp"

namespace ondrel::commands {

inline constexpr auto kStartSqlQueryParameters =
    parameters(json_arg<sql_jobs::ExecuteSqlRequest>("request"), channel_arg("channel", false),
               state_arg<store::ProfileStoreState>(), state_arg<connections::ConnectionManager>(), app_arg());
asio::awaitable<void> start_sql_query_command(CommandCall& call, sql_jobs::ExecuteSqlRequest& request,
                                              std::shared_ptr<PageChannel>& channel, store::ProfileStoreState* profiles,
                                              connections::ConnectionManager* connections, AppHandle* app);

inline constexpr auto kAckSqlQueryBatchParameters =
    parameters(json_arg<sql_jobs::AckSqlQueryBatchRequest>("request"), state_arg<connections::ConnectionManager>());
asio::awaitable<void> ack_sql_query_batch_command(CommandCall& call, sql_jobs::AckSqlQueryBatchRequest& request,
                                                  connections::ConnectionManager* connections);

inline constexpr auto kCancelSqlParameters =
    parameters(json_arg<sql_jobs::CancelSqlRequest>("request"), state_arg<connections::ConnectionManager>());
asio::awaitable<void> cancel_sql_command(CommandCall& call, sql_jobs::CancelSqlRequest& request,
                                         connections::ConnectionManager* connections);

// The services of a SQL job started by a page command: the application's events and runtime.
sql_jobs::SqlJobServices sql_job_services(const CommandCall& call, store::ProfileStoreState* profiles,
                                          connections::ConnectionManager* connections, AppHandle* app);

}  // namespace ondrel::commands
