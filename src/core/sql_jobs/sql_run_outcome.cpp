#include "core/sql_jobs/sql_run_outcome.hpp"

namespace ondrel::sql_jobs {

namespace {

// Sums of 64-bit counts never overflow in 128 bits.
__extension__ typedef unsigned __int128 Count128;

std::string decimal(Count128 value) {
  if (value == 0) return "0";
  std::string digits;
  while (value != 0) {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  }
  return digits;
}

SqlStatementResult result_for(const sql_plans::SqlPlanStatement& statement, std::uint8_t status) {
  SqlStatementResult result;
  result.statement_id = statement.statement_id;
  result.start_offset = statement.start_offset;
  result.end_offset = statement.end_offset;
  result.status = status;
  return result;
}

}  // namespace

SqlRunFailure message_failure(std::string message) {
  SqlRunFailure failure;
  failure.message = std::move(message);
  failure.message_only = true;
  return failure;
}

StatementSummary summarize_statement_results(const std::vector<SqlStatementResult>& results) {
  StatementSummary summary;
  Count128 affected = 0;
  bool counted = false;
  for (const SqlStatementResult& result : results) {
    if (result.status == sql_run::kStatementCompleted) {
      ++summary.completed;
    } else if (result.status == sql_run::kStatementFailed) {
      ++summary.failed;
    } else {
      ++summary.skipped;
    }
    if (result.result_sets.empty() && result.rows_affected) {
      affected += *result.rows_affected;
      counted = true;
    }
  }
  if (counted) summary.rows_affected = decimal(affected);
  return summary;
}

void append_failed_and_skipped(std::vector<SqlStatementResult>& results,
                               const std::vector<sql_plans::SqlPlanStatement>& plan, std::string message,
                               std::optional<sql_run::SqlStatementError> error, std::vector<std::string> notices) {
  if (results.size() >= plan.size()) return;
  SqlStatementResult failed = result_for(plan[results.size()], sql_run::kStatementFailed);
  failed.message = std::move(message);
  failed.error = std::move(error);
  failed.notices = std::move(notices);
  results.push_back(std::move(failed));
  while (results.size() < plan.size()) {
    SqlStatementResult skipped = result_for(plan[results.size()], sql_run::kStatementSkipped);
    skipped.message = kSkippedAfterFailure;
    results.push_back(std::move(skipped));
  }
}

}  // namespace ondrel::sql_jobs
