#include "commands/sql/sql_run_commands.hpp"

#include "commands/dispatch/command_answer.hpp"

namespace ondrel::commands {

namespace {

constexpr const char* kPageUnreachable = "the page did not take the SQL run message";

sql_run::SqlEventSink run_sink(std::shared_ptr<PageChannel> channel, AppHandle* app) {
  if (channel) {
    return sql_run::SqlEventSink::through_channel([channel](std::string message) -> Expected<void, std::string> {
      if (!channel->send_text(std::move(message))) return Unexpected(std::string(kPageUnreachable));
      return {};
    });
  }
  return sql_run::SqlEventSink::through_events(
      [app](std::string_view event, std::string_view payload) -> Expected<void, std::string> {
        if (app == nullptr || !app->emit_text(event, payload)) return Unexpected(std::string(kPageUnreachable));
        return {};
      });
}

}  // namespace

sql_jobs::SqlJobServices sql_job_services(const CommandCall& call, store::ProfileStoreState* profiles,
                                          connections::ConnectionManager* connections, AppHandle* app) {
  sql_jobs::SqlJobServices services;
  services.connections = connections;
  services.store = profiles;
  services.runtime = call.context().runtime;
  services.emit = [app](std::string_view event, const Json& payload) {
    if (app != nullptr) (void)app->emit(event, payload);
  };
  return services;
}

asio::awaitable<void> start_sql_query_command(CommandCall& call, sql_jobs::ExecuteSqlRequest& request,
                                              std::shared_ptr<PageChannel>& channel, store::ProfileStoreState* profiles,
                                              connections::ConnectionManager* connections, AppHandle* app) {
  auto sink = run_sink(channel, app);
  auto services = sql_job_services(call, profiles, connections, app);
  auto started = co_await sql_jobs::start_sql_job(std::move(request), std::move(sink), std::move(services));
  answer(call, std::move(started));
}

asio::awaitable<void> ack_sql_query_batch_command(CommandCall& call, sql_jobs::AckSqlQueryBatchRequest& request,
                                                  connections::ConnectionManager* connections) {
  co_await sql_jobs::acknowledge_sql_batch(*connections, std::move(request));
  call.resolve(Json(nullptr));
}

asio::awaitable<void> cancel_sql_command(CommandCall& call, sql_jobs::CancelSqlRequest& request,
                                         connections::ConnectionManager* connections) {
  auto answered = co_await sql_jobs::cancel_sql_run(*connections, std::move(request));
  call.resolve(answered.to_json());
}

}  // namespace ondrel::commands
