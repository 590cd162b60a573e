#pragma once
// The query history's rows of editor runs: one inserted as unconfirmed when a SQL job starts, and
// finished (or removed, when unsuccessful runs are not kept) when the job ends. Every operation
// runs on the open store, on the blocking pool, and answers profile_store_unavailable for any
// failure of the store.

#include <cstdint>
#include <optional>
#include <string>

#include "base/expected.hpp"
#include "contracts/error.hpp"
#include "core/query_history/transaction_outcome.hpp"
#include "core/store/profile_store.hpp"

namespace ondrel::query_history {

struct QueryRunStart {
  std::string job_id;
  std::string profile_id;
  std::string editor_id;
  std::string generation;
  std::uint64_t statement_count = 0;
  std::string sql_text;  // stored through stored_history_sql_text, with the profile's dialect
};

// True when the row was stored; false when the history is switched off. The age limit and the
// periodic 500-row trim run either way.
Expected<bool, AppError> record_query_run_start(store::ProfileStore& store, const QueryRunStart& run);

struct QueryRunFinish {
  std::string job_id;
  std::string status;  // "completed", "failed" or "cancelled"
  std::uint64_t elapsed_ms = 0;
  std::uint64_t completed = 0;
  std::uint64_t failed = 0;
  std::uint64_t skipped = 0;
  std::optional<std::string> rows_affected;
  RunOutcome own = RunOutcome::none;
  EarlierRuns earlier = EarlierRuns::left;
};

// Settles the earlier open rows of the run's editor connection, then finishes the run's row while it
// is still unconfirmed, or removes it for a failed or cancelled run when unsuccessful runs are not
// kept. True when the run's row now holds the finished run.
Expected<bool, AppError> finish_query_run(store::ProfileStore& store, const QueryRunFinish& run);

// Keeps the newest 500 rows across every profile.
Expected<void, AppError> trim_query_run_history(sqlite3* db);

}  // namespace ondrel::query_history
