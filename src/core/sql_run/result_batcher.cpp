#include "core/sql_run/result_batcher.hpp"

#include <algorithm>
#include <limits>

namespace ondrel::sql_run {

ResultBatcher::ResultBatcher(std::string job_id, std::string generation, std::uint32_t batch_size,
                             result_values::RowDisplayBudget row_budget)
    : job_id_(std::move(job_id)),
      generation_(std::move(generation)),
      batch_size_(std::max<std::uint32_t>(batch_size, 1)),
      row_budget_(row_budget) {}

void ResultBatcher::begin_result_set(std::string statement_id, std::uint64_t result_set_number,
                                     std::uint64_t start_offset, std::uint64_t end_offset,
                                     std::vector<SqlColumnMetadata> columns) {
  pending_ = SqlQueryBatch{};
  pending_.result_set_id = result_set_id(statement_id, result_set_number);
  pending_.statement_id = std::move(statement_id);
  pending_.start_offset = start_offset;
  pending_.end_offset = end_offset;
  pending_.columns.reserve(columns.size());
  for (const SqlColumnMetadata& column : columns) pending_.columns.push_back(column.name);
  pending_.column_metadata = std::move(columns);
  row_offset_ = 0;
  pending_cost_ = 0;
}

std::optional<SqlQueryBatch> ResultBatcher::add_row(SqlRow row) {
  result_values::RowDisplayBudget budget = row_budget();
  for (SqlValue& value : row) value = result_values::charge_row_display_budget(budget, std::move(value));
  return add_charged_row(std::move(row), budget.used);
}

std::optional<SqlQueryBatch> ResultBatcher::add_charged_row(SqlRow row, std::uint64_t cost) {
  pending_.values.push_back(std::move(row));
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  pending_cost_ = pending_cost_ > kMax - cost ? kMax : pending_cost_ + cost;
  if (pending_.values.size() >= batch_size_ || pending_cost_ >= kBatchCostLimit) return take_batch();
  return std::nullopt;
}

std::optional<SqlQueryBatch> ResultBatcher::flush() {
  if (pending_.values.empty()) return std::nullopt;
  return take_batch();
}

void ResultBatcher::unsent(const SqlQueryBatch& batch) noexcept {
  if (batch.sequence + 1 == next_sequence_) --next_sequence_;
}

SqlQueryBatch ResultBatcher::take_batch() {
  SqlQueryBatch batch;
  batch.job_id = job_id_;
  batch.generation = generation_;
  batch.statement_id = pending_.statement_id;
  batch.result_set_id = pending_.result_set_id;
  batch.sequence = next_sequence_++;
  batch.row_offset = row_offset_;
  batch.start_offset = pending_.start_offset;
  batch.end_offset = pending_.end_offset;
  batch.columns = pending_.columns;
  batch.column_metadata = pending_.column_metadata;
  batch.values = std::move(pending_.values);
  pending_.values.clear();
  row_offset_ += batch.values.size();
  pending_cost_ = 0;
  return batch;
}

}  // namespace ondrel::sql_run
