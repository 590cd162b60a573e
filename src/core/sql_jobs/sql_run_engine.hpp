#pragma once
// What a SQL job needs of the engine of its editor connection: run the plan there (streaming the
// result batches itself) and, afterwards, tell the editor's transaction status. One engine object
// per engine family serves every job; the job hands it the job record.

#include <memory>

#include <asio/awaitable.hpp>

#include "core/connections/editor_session.hpp"
#include "core/connections/sql_transaction.hpp"
#include "core/sql_jobs/sql_run_outcome.hpp"

namespace ondrel::sql_jobs {

struct SqlRunJob;

class SqlRunEngine {
 public:
  virtual ~SqlRunEngine() = default;

  // Runs the job's plan on its editor connection. Takes the connection's run permit (waiting for a
  // run before it), answers an empty cancelled Finished when the run was cancelled meanwhile, races
  // the statements against the run's cancellation token and confirms a cancellation on the server
  // within its time limit. Streams every batch through send_result_batch.
  virtual asio::awaitable<SqlRunOutcome> execute(SqlRunJob& job) = 0;

  // The editor's transaction status after the run. With `needed` false (nothing ran that could
  // change it, and it was idle before), an engine may answer idle without asking the server.
  // Never fails: what cannot be told is uncertain, a connection that is gone disconnected.
  virtual asio::awaitable<connections::SqlTransactionStatus> observe_after_run(const SqlRunJob& job, bool needed) = 0;
};

// The engine of each editor engine family; an engine without one cannot run SQL (yet).
struct SqlRunEngines {
  std::shared_ptr<SqlRunEngine> postgres;
  std::shared_ptr<SqlRunEngine> mysql;
  std::shared_ptr<SqlRunEngine> sqlite;
  std::shared_ptr<SqlRunEngine> sqlserver;

  SqlRunEngine* for_engine(connections::EditorEngine engine) const noexcept;
};

}  // namespace ondrel::sql_jobs
