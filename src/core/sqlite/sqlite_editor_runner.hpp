#pragma once
// Running a prepared plan on a SQLite editor's connection, on a worker of the blocking pool:
// statements in plan order, rows turned into display cells and streamed in batches under the
// page's acknowledgements, cancellation and the statement timeout watched by a progress callback,
// an open transaction rolled back when the run is cancelled, and the notice the editor shows after
// a failure.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/expected.hpp"
#include "core/connections/editor_run_permit.hpp"
#include "core/connections/sql_run_handle.hpp"
#include "core/sqlite/sqlite_run_records.hpp"

namespace ondrel::sqlite {

struct SqliteRunInputs {
  std::vector<SqliteRunStatement> statements;
  bool locked = false;
  std::optional<std::uint64_t> row_limit;  // rows read over the whole run
  bool display_limits_off = false;         // no cap on one value, no budget per row
};

// What the batch runner keeps across statements of one run.
struct SqliteRunProgress {
  std::uint64_t sequence = 0;  // the last batch number used
  bool row_limit_reached = false;
  bool in_transaction = false;  // at the start of the last statement begun, or after the last completed
  std::vector<SqliteStatementResult> results;
};

// Blocks this worker until a batch permit is granted or the run is cancelled, then notes the batch
// as pending, sends it and counts its rows. Never call it on a runtime worker thread.
Expected<void, EditorRunFailure> send_sqlite_result_batch(const std::shared_ptr<connections::SqlRunHandle>& handle,
                                                          SqliteResultSink& sink, SqliteResultBatch batch,
                                                          SqliteRunProgress& progress);

// Runs the statements one after another, appending one result per completed statement. The
// failure carries no statements: the job adds them.
Expected<void, EditorRunFailure> run_sqlite_editor_batch(sqlite3* db, const SqliteRunInputs& inputs,
                                                         const std::shared_ptr<connections::SqlRunHandle>& handle,
                                                         SqliteResultSink& sink, SqliteRunProgress& progress);

// The blocking body of one run on the connection the permit holds. On a failure that asks for it,
// the connection is retired (the editor must reconnect); the editor's transaction record gets the
// run's notice in every case but an expired connection or a progress callback that would not go in.
Expected<SqliteRunSuccess, EditorRunFailure> run_sqlite_editor_job(connections::EditorRunPermit& permit,
                                                                   const SqliteRunInputs& inputs,
                                                                   const std::shared_ptr<connections::SqlRunHandle>& handle,
                                                                   SqliteResultSink& sink);

}  // namespace ondrel::sqlite
