#pragma once
// One run of a prepared plan on one editor connection, from the moment its starter spawned it to
// its one end message: the engine runs the statements and streams the batches; the job settles the
// editor's transaction state, finishes the run's history row, tells the page the history changed,
// sends complete, failed or cancelled, and finally leaves the registry of running jobs.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>

#include "base/expected.hpp"
#include "contracts/error.hpp"
#include "contracts/json.hpp"
#include "core/connections/manager_tables.hpp"
#include "core/connections/sql_run_handle.hpp"
#include "core/sql_run/sql_event_sink.hpp"

namespace ondrel::connections {
class ConnectionManager;
}
namespace ondrel::runtime {
class Runtime;
}
namespace ondrel::store {
class ProfileStore;
class ProfileStoreState;
}

namespace ondrel::sql_jobs {

// What the job owns.
struct SqlRunJob {
  std::string job_id;
  std::string generation;  // the editor session the plan was prepared on
  std::string editor_id;
  std::string profile_id;
  connections::SqlPlan plan;  // with the parameter values bound into its statements
  std::shared_ptr<connections::SqlRunHandle> handle;
  sql_run::SqlEventSink sink;
};

// What a job reaches beyond its own record. The manager, the store state and the runtime live as
// long as the application.
struct SqlJobServices {
  connections::ConnectionManager* connections = nullptr;
  const store::ProfileStoreState* store = nullptr;
  runtime::Runtime* runtime = nullptr;
  // Emits an application event to the page ("sql-history-changed"); failures are the emitter's.
  std::function<void(std::string_view event, const Json& payload)> emit;
};

// Runs a history write on the blocking pool; whether it reports a saved row, false on any failure
// (the store is not usable, the write failed, the runtime is stopping).
asio::awaitable<bool> write_history(const store::ProfileStoreState* state,
                                    std::function<Expected<bool, AppError>(store::ProfileStore&)> write);

// {"profileId", "saved"}: the query history of the profile changed (or failed to).
void emit_history_changed(const SqlJobServices& services, const std::string& profile_id, bool saved);

asio::awaitable<void> run_sql_job(SqlRunJob job, SqlJobServices services);

}  // namespace ondrel::sql_jobs
