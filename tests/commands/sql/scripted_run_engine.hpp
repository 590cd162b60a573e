#pragma once
// A SQL run engine that plays the database for the job and command tests: it streams a given
// number of one-column rows through the real batch window, can hold the run until it is cancelled,
// answers each statement as the test scripted it and reports the transaction status the test set.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/runtime/until_cancelled.hpp"
#include "core/sql_jobs/result_batches.hpp"
#include "core/sql_jobs/sql_run_engine.hpp"
#include "core/sql_jobs/sql_run_job.hpp"
#include "core/sql_run/result_batcher.hpp"

namespace ondrel::sql_jobs::testing {

class ScriptedRunEngine final : public SqlRunEngine {
 public:
  // Rows streamed by the first statement.
  std::atomic<std::uint64_t> rows{0};
  // Holds the run after its rows until the run is cancelled.
  std::atomic<bool> hold_until_cancelled{false};
  // The statement at this index fails with the server's message; later ones are skipped.
  std::optional<std::size_t> failing_statement;
  // What the observation after the run answers.
  std::atomic<connections::SqlTransactionStatus> observed{connections::SqlTransactionStatus::idle};

  std::atomic<int> executions{0};
  std::atomic<int> observations{0};
  std::atomic<bool> stopped_streaming{false};

  asio::awaitable<SqlRunOutcome> execute(SqlRunJob& job) override {
    executions.fetch_add(1);
    const auto& statements = job.plan.statements;
    sql_run::ResultBatcher batcher(job.job_id, job.generation, static_cast<std::uint32_t>(job.handle->batch_size()));
    std::vector<sql_run::SqlStatementResult> results;
    bool streaming = true;
    if (!statements.empty() && rows.load() > 0) {
      const auto& first = statements.front();
      result_values::SqlColumnMetadata column;
      column.name = "n";
      batcher.begin_result_set(first.statement_id, 1, first.start_offset, first.end_offset, {column});
      for (std::uint64_t n = 1; n <= rows.load() && streaming; ++n) {
        sql_run::SqlRow row{result_values::SqlValue::number(std::to_string(n))};
        if (auto batch = batcher.add_row(std::move(row))) streaming = co_await send_result_batch(job, batcher, std::move(*batch));
      }
      if (streaming) {
        if (auto batch = batcher.flush()) streaming = co_await send_result_batch(job, batcher, std::move(*batch));
      }
      if (!streaming) stopped_streaming.store(true);
    }
    if (hold_until_cancelled.load() && streaming) co_await runtime::until_cancelled(job.handle->cancel_token());
    if (job.handle->cancel_token().is_cancelled()) {
      co_return SqlRunFinished{std::move(results), batcher.batches_sent(), true};
    }
    for (std::size_t i = 0; i < statements.size(); ++i) {
      if (failing_statement && *failing_statement == i) {
        append_failed_and_skipped(results, statements, "relation \"nowhere\" does not exist", std::nullopt, {});
        break;
      }
      sql_run::SqlStatementResult result;
      result.statement_id = statements[i].statement_id;
      result.start_offset = statements[i].start_offset;
      result.end_offset = statements[i].end_offset;
      result.status = sql_run::kStatementCompleted;
      if (i == 0 && rows.load() > 0) {
        result.result_sets.push_back({sql_run::result_set_id(statements[i].statement_id, 1), {}});
      } else {
        result.rows_affected = 2;
      }
      results.push_back(std::move(result));
    }
    co_return SqlRunFinished{std::move(results), batcher.batches_sent(), false};
  }

  asio::awaitable<connections::SqlTransactionStatus> observe_after_run(const SqlRunJob&, bool needed) override {
    if (!needed) co_return connections::SqlTransactionStatus::idle;
    observations.fetch_add(1);
    co_return observed.load();
  }
};

}  // namespace ondrel::sql_jobs::testing
