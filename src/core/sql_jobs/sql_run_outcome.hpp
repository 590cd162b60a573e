#pragma once
// What an engine's executor hands back to its SQL job when the statements have run, and the counts
// the job reads from the statement results.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/sql_plans/sql_plan_records.hpp"
#include "core/sql_run/run_messages.hpp"

namespace ondrel::sql_jobs {

using sql_run::SqlStatementResult;

// The statements ran (or some were stopped by a cancel before they started): their results, the
// number of batches sent, and whether the run was cancelled.
struct SqlRunFinished {
  std::vector<SqlStatementResult> statements;
  std::uint64_t sequence = 0;
  bool cancelled = false;
};

// The run ended with an engine error.
struct SqlRunFailure {
  std::string message;  // what the page shows for the run
  std::vector<SqlStatementResult> statements;
  std::uint64_t sequence = 0;
  // The engine reports the statement as stopped by a cancel request (PostgreSQL: SQLSTATE 57014).
  bool cancellation = false;
  // No statement results and no batch count (a discarded connection): the failed message then
  // carries sequence 0, and the run never counts as cancelled.
  bool message_only = false;
};

using SqlRunOutcome = std::variant<SqlRunFinished, SqlRunFailure>;

SqlRunFailure message_failure(std::string message);

struct StatementSummary {
  std::uint64_t completed = 0;
  std::uint64_t failed = 0;
  std::uint64_t skipped = 0;
  // The sum of the affected-row counts of the statements that returned no result set and reported
  // one, in decimal (summed in 128 bits); none when no statement reported one.
  std::optional<std::string> rows_affected;
};

StatementSummary summarize_statement_results(const std::vector<SqlStatementResult>& results);

inline constexpr const char* kSkippedAfterFailure = "Skipped after a previous statement failed.";

// Completes `results` after a failure: the planned statement at index results.size() gets a
// failed result with the message, error details and notices, every later one a skipped result.
// Every appended result carries its statement's id and offsets, no columns and no rows.
void append_failed_and_skipped(std::vector<SqlStatementResult>& results,
                               const std::vector<sql_plans::SqlPlanStatement>& plan, std::string message,
                               std::optional<sql_run::SqlStatementError> error, std::vector<std::string> notices);

}  // namespace ondrel::sql_jobs
