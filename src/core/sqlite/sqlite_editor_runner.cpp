#include "core/sqlite/sqlite_editor_runner.hpp"

#include <asio/experimental/awaitable_operators.hpp>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string_view>
#include <utility>

#include "core/result_values/row_display_budget.hpp"
#include "core/result_values/sqlite_value_display.hpp"
#include "core/runtime/until_cancelled.hpp"
#include "core/runtime/wait_on_runtime.hpp"
#include "core/sqlite/sqlite_editor_error.hpp"
#include "core/sqlite/sqlite_engine_connector.hpp"
#include "core/sqlite/sqlite_hooks.hpp"
#include "core/sql_parameters/engine_bindings.hpp"

namespace ondrel::sqlite {
namespace {

using connections::SqlRunHandle;
using result_values::RowDisplayBudget;

// Cost units of rows waiting in one batch before it goes, whatever the batch size.
constexpr std::uint64_t kPendingBatchCost = 1'048'576;
// Virtual-machine instructions between two looks at the cancel token and the deadline.
constexpr int kRunProgressPeriod = 1000;

EditorRunFailure failure_with(std::string message) { return EditorRunFailure::with_message(std::move(message)); }

EditorRunFailure cancelled_failure() {
  auto failure = EditorRunFailure::with_message(kSqliteCancelledMessage);
  failure.cancelled = true;
  return failure;
}

EditorRunFailure sqlite_failure(sqlite3* db) {
  auto worded = sqlite_editor_error(store::last_failure(db));
  auto failure = EditorRunFailure::with_message(std::move(worded.message));
  failure.cancelled = worded.cancelled;
  failure.discard_connection = worded.discard_connection;
  return failure;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::uint64_t elapsed_ms_since(Clock::time_point start) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  return elapsed < 0 ? 0 : static_cast<std::uint64_t>(elapsed);
}

// SQLite's message with the 1-based character position of its error offset, when that offset lies
// inside the statement on a character boundary.
std::optional<SqliteErrorDetail> statement_error_detail(sqlite3* db, std::string_view sql) {
  const int offset = sqlite3_error_offset(db);
  if (offset < 0 || static_cast<std::size_t>(offset) >= sql.size()) return std::nullopt;
  const auto at = static_cast<std::size_t>(offset);
  if ((static_cast<unsigned char>(sql[at]) & 0xC0) == 0x80) return std::nullopt;
  std::uint64_t characters = 0;
  for (std::size_t i = 0; i < at; ++i) {
    if ((static_cast<unsigned char>(sql[i]) & 0xC0) != 0x80) ++characters;
  }
  return SqliteErrorDetail{sqlite3_errmsg(db), characters + 1};
}

class PreparedStatement {
 public:
  explicit PreparedStatement(sqlite3_stmt* statement) : statement_(statement) {}
  PreparedStatement(const PreparedStatement&) = delete;
  PreparedStatement& operator=(const PreparedStatement&) = delete;
  ~PreparedStatement() { sqlite3_finalize(statement_); }
  sqlite3_stmt* get() const noexcept { return statement_; }

 private:
  sqlite3_stmt* statement_;
};

std::vector<SqlColumnMetadata> column_metadata(sqlite3_stmt* statement) {
  const int count = sqlite3_column_count(statement);
  std::vector<SqlColumnMetadata> columns;
  columns.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    SqlColumnMetadata column;
    const char* name = sqlite3_column_name(statement, i);
    column.name = name == nullptr ? std::string() : std::string(name);
    if (const char* declared = sqlite3_column_decltype(statement, i)) column.database_type = std::string(declared);
    columns.push_back(std::move(column));
  }
  return columns;
}

SqlRow row_cells(sqlite3_stmt* statement, int column_count, bool limits_off, std::uint64_t& cost) {
  RowDisplayBudget budget = limits_off ? RowDisplayBudget::unlimited()
                                       : RowDisplayBudget{result_values::kSqliteRowBudgetReason, result_values::kSqlRowDisplayBudget, 0};
  const std::uint64_t cap = limits_off ? result_values::kNoValueLimit : result_values::kSqlValueDisplayLimit;
  SqlRow row;
  row.reserve(static_cast<std::size_t>(column_count));
  for (int i = 0; i < column_count; ++i) {
    row.push_back(result_values::charge_row_display_budget(
        budget, result_values::sqlite_value_cell(sqlite3_column_value(statement, i), cap)));
  }
  cost = budget.used;
  return row;
}

enum class PermitWait { granted, cancelled, unavailable };

// Waits on the runtime for one batch permit, raced against the run's cancellation; a granted permit
// is kept by the page until it acknowledges the batch, and the batch is noted as pending.
PermitWait wait_for_batch_permit(const std::shared_ptr<SqlRunHandle>& handle, std::uint64_t sequence) {
  auto waited = runtime::wait_on_runtime<PermitWait>([handle, sequence]() -> asio::awaitable<PermitWait> {
    using namespace asio::experimental::awaitable_operators;
    auto permit = handle->batch_window().acquire(1);
    auto cancelled = runtime::until_cancelled(handle->cancel_token());
    auto first = co_await (std::move(permit) || std::move(cancelled));
    if (first.index() == 1 || handle->cancel_token().is_cancelled()) co_return PermitWait::cancelled;
    auto& acquired = std::get<0>(first);
    if (!acquired) co_return PermitWait::unavailable;
    acquired->forget();
    co_await handle->note_batch_sent(sequence);
    co_return PermitWait::granted;
  });
  return waited ? *waited : PermitWait::unavailable;
}

void withdraw_batch(const std::shared_ptr<SqlRunHandle>& handle, std::uint64_t sequence) {
  (void)runtime::wait_on_runtime<bool>([handle, sequence]() -> asio::awaitable<bool> {
    co_await handle->forget_batch(sequence);
    co_return true;
  });
}

// One result set of a statement with columns: rows read, turned into cells and sent in batches.
Expected<SqliteResultSet, EditorRunFailure> stream_rows(sqlite3* db, sqlite3_stmt* statement,
                                                        const SqliteRunStatement& plan, const SqliteRunInputs& inputs,
                                                        const std::shared_ptr<SqlRunHandle>& handle,
                                                        SqliteResultSink& sink, SqliteRunProgress& progress) {
  const auto columns = column_metadata(statement);
  const int column_count = static_cast<int>(columns.size());
  const std::string result_set_id = plan.statement_id + ":result-1";
  const std::size_t batch_rows = static_cast<std::size_t>(std::clamp<std::uint64_t>(handle->batch_size(), 1, 1'000'000));
  std::vector<SqlRow> rows;
  rows.reserve(batch_rows);
  std::uint64_t pending_cost = 0;
  std::uint64_t row_offset = 0;
  bool sent_any = false;

  auto send = [&]() -> Expected<void, EditorRunFailure> {
    SqliteResultBatch batch;
    batch.statement_id = plan.statement_id;
    batch.result_set_id = result_set_id;
    batch.row_offset = row_offset;
    batch.start_offset = plan.start_offset;
    batch.end_offset = plan.end_offset;
    batch.columns = columns;
    const std::size_t sent_rows = rows.size();
    batch.rows = std::move(rows);
    rows = {};
    rows.reserve(std::max<std::size_t>(sent_rows, 1));
    pending_cost = 0;
    sent_any = true;
    if (auto sent = send_sqlite_result_batch(handle, sink, std::move(batch), progress); !sent) return sent;
    row_offset += sent_rows;
    return {};
  };

  for (;;) {
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return Unexpected(sqlite_failure(db));
    if (handle->cancel_token().is_cancelled()) return Unexpected(cancelled_failure());
    if (inputs.row_limit && !handle->count_row(*inputs.row_limit)) {
      progress.row_limit_reached = true;
      break;
    }
    std::uint64_t cost = 0;
    SqlRow row = row_cells(statement, column_count, inputs.display_limits_off, cost);
    if (!rows.empty() && saturating_add(pending_cost, cost) > kPendingBatchCost) {
      if (auto sent = send(); !sent) return Unexpected(std::move(sent.error()));
    }
    rows.push_back(std::move(row));
    pending_cost = saturating_add(pending_cost, cost);
    if (rows.size() >= batch_rows || pending_cost >= kPendingBatchCost) {
      if (auto sent = send(); !sent) return Unexpected(std::move(sent.error()));
    }
  }
  if (!rows.empty() || !sent_any) {
    if (auto sent = send(); !sent) return Unexpected(std::move(sent.error()));
  }
  return SqliteResultSet{result_set_id, columns};
}

Expected<void, EditorRunFailure> run_statement(sqlite3* db, const SqliteRunStatement& plan,
                                               const SqliteRunInputs& inputs,
                                               const std::shared_ptr<SqlRunHandle>& handle, SqliteResultSink& sink,
                                               SqliteRunProgress& progress) {
  const auto start = Clock::now();
  connections::statement_timeout_deadline(*handle, true);
  const auto changes_before = sqlite3_total_changes64(db);

  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v3(db, plan.sql.data(), static_cast<int>(plan.sql.size()), 0, &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    if (auto detail = statement_error_detail(db, plan.sql)) {
      auto failure = EditorRunFailure::with_message(detail->message);
      failure.detail = std::move(detail);
      return Unexpected(std::move(failure));
    }
    return Unexpected(sqlite_failure(db));
  }
  PreparedStatement statement(raw);

  SqliteStatementResult result;
  result.statement_id = plan.statement_id;
  result.start_offset = plan.start_offset;
  result.end_offset = plan.end_offset;
  if (raw != nullptr) {  // none for a text of only comments or white space
    if (inputs.locked && sqlite3_stmt_readonly(raw) == 0) return Unexpected(failure_with(kConnectionLockedRun));
    if (auto detected = sql_parameters::check_sqlite_parameters_detected(raw, plan.parameters); !detected) {
      return Unexpected(failure_with(std::move(detected.error())));
    }
    if (sqlite3_bind_parameter_count(raw) > 0) {
      auto values = sql_parameters::bind_sqlite_parameters(raw, plan.parameters);
      if (!values) return Unexpected(failure_with(std::move(values.error())));
      if (sql_parameters::apply_sqlite_bindings(raw, *values) != SQLITE_OK) return Unexpected(sqlite_failure(db));
    }
    if (sqlite3_column_count(raw) > 0) {
      auto result_set = stream_rows(db, raw, plan, inputs, handle, sink, progress);
      if (!result_set) return Unexpected(std::move(result_set.error()));
      for (const auto& column : result_set->columns) result.columns.push_back(column.name);
      result.result_sets.push_back(std::move(*result_set));
    } else {
      int rc = SQLITE_ROW;
      while (rc == SQLITE_ROW) rc = sqlite3_step(raw);
      if (rc != SQLITE_DONE) return Unexpected(sqlite_failure(db));
    }
  }
  result.elapsed_ms = elapsed_ms_since(start);
  if (sqlite3_total_changes64(db) != changes_before) result.rows_affected = static_cast<std::uint64_t>(sqlite3_changes64(db));
  progress.results.push_back(std::move(result));
  return {};
}

SqliteStatementResult unrun_statement_result(const SqliteRunStatement& plan, SqliteStatementStatus status,
                                             std::string message, std::optional<SqliteErrorDetail> detail) {
  SqliteStatementResult result;
  result.status = status;
  result.statement_id = plan.statement_id;
  result.start_offset = plan.start_offset;
  result.end_offset = plan.end_offset;
  result.message = std::move(message);
  result.detail = std::move(detail);
  return result;
}

bool autocommit(sqlite3* db) { return sqlite3_get_autocommit(db) != 0; }

std::optional<std::string> transaction_notice(const EditorRunFailure& failure, bool in_transaction,
                                              bool autocommit_now) {
  constexpr const char* kStillOpen = "The statement failed. The transaction is still open; review it before Commit or Rollback.";
  if (failure.discard_connection) return failure.message;
  if (in_transaction) {
    if (!autocommit_now) return std::string(kStillOpen);
    if (failure.cancelled) {
      return std::string("Query cancelled. The open transaction was rolled back; previously committed changes remain committed.");
    }
    return std::string("SQLite rolled back the open transaction after the error.");
  }
  if (!autocommit_now) return std::string(kStillOpen);
  return std::nullopt;
}

}  // namespace

Expected<void, EditorRunFailure> send_sqlite_result_batch(const std::shared_ptr<SqlRunHandle>& handle,
                                                          SqliteResultSink& sink, SqliteResultBatch batch,
                                                          SqliteRunProgress& progress) {
  if (handle->cancel_token().is_cancelled()) return Unexpected(cancelled_failure());
  const std::uint64_t sequence = progress.sequence + 1;
  switch (wait_for_batch_permit(handle, sequence)) {
    case PermitWait::cancelled:
      return Unexpected(cancelled_failure());
    case PermitWait::unavailable:
      return Unexpected(failure_with(kSinkClosed));
    case PermitWait::granted:
      break;
  }
  progress.sequence = sequence;
  batch.sequence = sequence;
  if (!sink.send(std::move(batch))) {
    withdraw_batch(handle, sequence);
    return Unexpected(failure_with(kSinkClosed));
  }
  return {};
}

Expected<void, EditorRunFailure> run_sqlite_editor_batch(sqlite3* db, const SqliteRunInputs& inputs,
                                                         const std::shared_ptr<SqlRunHandle>& handle,
                                                         SqliteResultSink& sink, SqliteRunProgress& progress) {
  for (const auto& plan : inputs.statements) {
    progress.in_transaction = !autocommit(db);
    if (handle->cancel_token().is_cancelled()) return Unexpected(cancelled_failure());
    auto ran = run_statement(db, plan, inputs, handle, sink, progress);
    connections::statement_timeout_deadline(*handle, false);
    if (!ran) return ran;
    progress.in_transaction = !autocommit(db);
  }
  return {};
}

Expected<SqliteRunSuccess, EditorRunFailure> run_sqlite_editor_job(connections::EditorRunPermit& permit,
                                                                   const SqliteRunInputs& inputs,
                                                                   const std::shared_ptr<SqlRunHandle>& handle,
                                                                   SqliteResultSink& sink) {
  sqlite3* db = sqlite_handle_of(permit.sqlite());
  auto* session = permit.session().sqlite();
  if (db == nullptr || session == nullptr) return Unexpected(failure_with(kEditorConnectionExpired));
  const auto token = handle->cancel_token();
  auto check = [token, handle]() { return token.is_cancelled() || connections::statement_deadline_passed(*handle); };
  if (auto installed = install_progress_callback(db, kRunProgressPeriod, std::move(check)); !installed) {
    auto worded = sqlite_editor_error(installed.error());
    auto failure = EditorRunFailure::with_message(std::move(worded.message));
    failure.cancelled = worded.cancelled;
    failure.discard_connection = worded.discard_connection;
    return Unexpected(std::move(failure));
  }

  SqliteRunProgress progress;
  progress.in_transaction = !autocommit(db);
  Expected<void, EditorRunFailure> outcome;
  {
    ScopedProgressCallback remove_after(db);
    outcome = run_sqlite_editor_batch(db, inputs, handle, sink, progress);
  }
  connections::statement_timeout_deadline(*handle, false);

  if (token.is_cancelled()) {
    if (!autocommit(db) && !store::execute_batch(db, "ROLLBACK")) {
      auto failure = EditorRunFailure::with_message(kCancelRollbackFailed);
      failure.discard_connection = true;
      outcome = Unexpected(std::move(failure));
    }
    if (outcome) outcome = Unexpected(cancelled_failure());
  }
  const bool autocommit_now = autocommit(db);
  session->record_run_notice(outcome ? std::nullopt
                                     : transaction_notice(outcome.error(), progress.in_transaction, autocommit_now));
  if (outcome) return SqliteRunSuccess{std::move(progress.results), progress.sequence, progress.row_limit_reached};

  EditorRunFailure failure = std::move(outcome.error());
  const bool cancelled = token.is_cancelled() && failure.cancelled;
  if (!cancelled && connections::statement_deadline_passed(*handle)) failure.message = connections::statement_timeout_message(*handle);
  failure.cancelled = cancelled;
  failure.last_sequence = progress.sequence;
  failure.row_limit_reached = progress.row_limit_reached;
  const std::size_t completed = progress.results.size();
  failure.statements = std::move(progress.results);
  if (!token.is_cancelled() && completed < inputs.statements.size()) {
    failure.statements.push_back(unrun_statement_result(inputs.statements[completed], SqliteStatementStatus::failed,
                                                        failure.message, failure.detail));
    for (std::size_t i = completed + 1; i < inputs.statements.size(); ++i) {
      failure.statements.push_back(
          unrun_statement_result(inputs.statements[i], SqliteStatementStatus::skipped, kSkippedAfterFailure, std::nullopt));
    }
  }
  if (failure.discard_connection) permit.retire();
  return Unexpected(std::move(failure));
}

}  // namespace ondrel::sqlite
