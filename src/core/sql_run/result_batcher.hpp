#pragma once
// Cuts the rows of one SQL job into numbered batches. Batch numbers count over the whole job from
// 1; each result set's row offset starts at 0. A batch closes at the run's batch size or when the
// summed display cost of its rows reaches the batch cost limit, whichever comes first.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sql_run/display_budget.hpp"
#include "core/sql_run/run_messages.hpp"

namespace ondrel::sql_run {

class ResultBatcher {
 public:
  ResultBatcher(std::string job_id, std::string generation, std::uint32_t batch_size,
                DisplayLimits limits = DisplayLimits::standard(), std::string_view budget_marker = kRowBudgetReason);

  // Starts a result set; rows still pending from the previous one must have been flushed.
  void begin_result_set(std::string statement_id, std::uint64_t result_set_number, std::uint64_t start_offset,
                        std::uint64_t end_offset, std::vector<SqlColumnMetadata> columns);

  // A fresh budget for the next row.
  RowDisplayBudget row_budget() const { return RowDisplayBudget::start(limits_.row_budget, marker_); }
  const DisplayLimits& limits() const noexcept { return limits_; }

  // Charges every value of the row against a fresh row budget, in column order, and queues it.
  // Answers the batch when this row closes one.
  std::optional<SqlQueryBatch> add_row(SqlRow row);
  // Queues a row whose values were already charged; `cost` is its budget's used amount.
  std::optional<SqlQueryBatch> add_charged_row(SqlRow row, std::uint64_t cost);

  // The rows still pending as a batch, or nothing when none are.
  std::optional<SqlQueryBatch> flush();

  std::uint64_t batches_sent() const noexcept { return next_sequence_ - 1; }
  // The "sequence" of the job's end message: one more than the last batch's.
  std::uint64_t end_sequence() const noexcept { return next_sequence_; }

 private:
  SqlQueryBatch take_batch();

  std::string job_id_;
  std::string generation_;
  std::uint32_t batch_size_;
  DisplayLimits limits_;
  std::string_view marker_;
  std::uint64_t next_sequence_ = 1;
  std::uint64_t row_offset_ = 0;
  std::uint64_t pending_cost_ = 0;
  SqlQueryBatch pending_;
};

}  // namespace ondrel::sql_run
