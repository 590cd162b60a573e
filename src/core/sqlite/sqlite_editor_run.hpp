#pragma once
// The SQL job's SQLite branch: one run at a time on an editor's connection, refused when its plan
// no longer fits the session, carried out on the blocking pool, and cleaned up when the worker
// dies.

#include <memory>
#include <string>

#include <asio/awaitable.hpp>

#include "base/expected.hpp"
#include "core/connections/editor_session.hpp"
#include "core/connections/sql_run_handle.hpp"
#include "core/sqlite/sqlite_editor_runner.hpp"

namespace ondrel::sqlite {

inline constexpr const char* kExpiredPlan = "Prepared query belongs to an expired connection.";
inline constexpr const char* kWorkerFailed = "SQLite worker failed. Reconnect and verify any write outcome.";

// The session a plan was prepared on.
struct SqlitePlanOwner {
  std::string profile_id;
  std::string session_id;
};

// A statement whose plan entry is marked as writing has `writes` set; on a locked session such a
// plan is refused before anything runs.
struct SqliteRunPlan {
  SqlitePlanOwner owner;
  SqliteRunInputs inputs;
  std::vector<bool> writes;  // per statement, in plan order
};

// Waits for the editor's connection (or the run's cancellation), then runs the plan on a blocking
// worker that holds the connection until it ends.
asio::awaitable<Expected<SqliteRunSuccess, EditorRunFailure>> run_sqlite_editor_plan(
    connections::EditorSession session, SqliteRunPlan plan, std::shared_ptr<connections::SqlRunHandle> handle,
    std::shared_ptr<SqliteResultSink> sink);

}  // namespace ondrel::sqlite
