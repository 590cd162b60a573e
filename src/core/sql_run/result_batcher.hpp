#pragma once
// Cuts the rows of one SQL job into numbered batches. Batch numbers count over the whole job from
// 1; each result set's row offset starts at 0. A batch closes at the run's batch size or when the
// summed display cost of its rows reaches the batch cost limit, whichever comes first.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result_values/row_display_budget.hpp"
#include "core/sql_run/run_messages.hpp"

namespace ondrel::sql_run {

// A batch closes once the summed display cost of its rows reaches this.
inline constexpr std::uint64_t kBatchCostLimit = 1'048'576;

class ResultBatcher {
 public:
  // `row_budget` is the budget every row starts with: RowDisplayBudget::for_sql_runs(), the
  // unlimited one of a run that lifted its limits, or one with the SQLite runner's wording.
  ResultBatcher(std::string job_id, std::string generation, std::uint32_t batch_size,
                result_values::RowDisplayBudget row_budget = result_values::RowDisplayBudget::for_sql_runs());

  // Starts a result set; rows still pending from the previous one must have been flushed.
  void begin_result_set(std::string statement_id, std::uint64_t result_set_number, std::uint64_t start_offset,
                        std::uint64_t end_offset, std::vector<SqlColumnMetadata> columns);

  // A fresh budget for the next row.
  result_values::RowDisplayBudget row_budget() const { return row_budget_; }

  // Charges every value of the row against a fresh row budget, in column order, and queues it.
  // Answers the batch when this row closes one.
  std::optional<SqlQueryBatch> add_row(SqlRow row);
  // Queues a row whose values were already charged; `cost` is its budget's used amount.
  std::optional<SqlQueryBatch> add_charged_row(SqlRow row, std::uint64_t cost);

  // The rows still pending as a batch, or nothing when none are.
  std::optional<SqlQueryBatch> flush();

  // The latest batch could not be sent (the run's window closed first): its number is given back,
  // so that the end message still follows the last batch sent.
  void unsent(const SqlQueryBatch& batch) noexcept;

  std::uint64_t batches_sent() const noexcept { return next_sequence_ - 1; }
  // The "sequence" of the job's end message: one more than the last batch's.
  std::uint64_t end_sequence() const noexcept { return next_sequence_; }

 private:
  SqlQueryBatch take_batch();

  std::string job_id_;
  std::string generation_;
  std::uint32_t batch_size_;
  result_values::RowDisplayBudget row_budget_;
  std::uint64_t next_sequence_ = 1;
  std::uint64_t row_offset_ = 0;
  std::uint64_t pending_cost_ = 0;
  SqlQueryBatch pending_;
};

}  // namespace ondrel::sql_run
