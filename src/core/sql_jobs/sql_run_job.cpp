#include "core/sql_jobs/sql_run_job.hpp"

#include <chrono>
#include <limits>
#include <optional>
#include <vector>

#include "core/connections/connection_manager.hpp"
#include "core/query_history/query_run_records.hpp"
#include "core/query_history/transaction_outcome.hpp"
#include "core/runtime/work_locks.hpp"
#include "core/sql_jobs/sql_run_engine.hpp"
#include "core/store/profile_store_state.hpp"

namespace ondrel::sql_jobs {

using connections::RunState;
using connections::SqlTransactionStatus;
using query_history::TransactionControl;

namespace {

constexpr std::uint64_t kMaxCount = std::numeric_limits<std::uint64_t>::max();

std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point started) {
  const auto elapsed = std::chrono::steady_clock::now() - started;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

std::uint64_t after(std::uint64_t sequence) { return sequence == kMaxCount ? kMaxCount : sequence + 1; }

const std::vector<SqlStatementResult>& results_of(const SqlRunOutcome& outcome) {
  if (const auto* finished = std::get_if<SqlRunFinished>(&outcome)) return finished->statements;
  return std::get<SqlRunFailure>(outcome).statements;
}

// "completed", "failed" or "cancelled", as the history records the run.
std::string status_text(const SqlRunOutcome& outcome, RunState state) {
  if (const auto* finished = std::get_if<SqlRunFinished>(&outcome)) {
    if (finished->cancelled) return "cancelled";
    for (const auto& result : finished->statements) {
      if (result.status == sql_run::kStatementFailed) return "failed";
    }
    return "completed";
  }
  const auto& failure = std::get<SqlRunFailure>(outcome);
  const bool cancelled = state == RunState::cancel_requested && failure.cancellation && !failure.message_only;
  return cancelled ? "cancelled" : "failed";
}

// The class of every completed statement, found in the plan by its id; none after a failure that
// carries no statement results.
std::optional<std::vector<TransactionControl>> transaction_classes(const SqlRunJob& job, const SqlRunOutcome& outcome) {
  if (const auto* failure = std::get_if<SqlRunFailure>(&outcome); failure != nullptr && failure->message_only) {
    return std::nullopt;
  }
  std::vector<TransactionControl> classes;
  for (const auto& result : results_of(outcome)) {
    if (result.status != sql_run::kStatementCompleted) continue;
    for (const auto& statement : job.plan.statements) {
      if (statement.statement_id == result.statement_id) {
        classes.push_back(query_history::classify_transaction_control(statement.sql));
        break;
      }
    }
  }
  return classes;
}

sql_run::SqlQueryCompletion completion(const SqlRunJob& job, std::uint64_t sequence, std::uint64_t elapsed,
                                       std::vector<SqlStatementResult> statements) {
  sql_run::SqlQueryCompletion out;
  out.job_id = job.job_id;
  out.generation = job.generation;
  out.sequence = sequence;
  out.elapsed_ms = elapsed;
  out.statements = std::move(statements);
  out.row_limit_reached = job.handle->row_limit_reached();
  out.row_limit_stopped_on_server = job.handle->row_limit_stopped_on_server();
  return out;
}

// Only the job sets a final state, so the request changes it; the message goes only when it did.
asio::awaitable<void> send_end_message(SqlRunJob& job, SqlRunOutcome outcome, std::chrono::steady_clock::time_point started) {
  auto& handle = *job.handle;
  if (auto* finished = std::get_if<SqlRunFinished>(&outcome)) {
    const RunState final_state = finished->cancelled ? RunState::cancelled : RunState::completed;
    if (!co_await handle.advance_state(final_state)) co_return;
    auto message = completion(job, after(finished->sequence), elapsed_ms(started), std::move(finished->statements));
    // A failed end message is dropped: the run is over either way.
    if (finished->cancelled) {
      (void)job.sink.send_cancelled(std::move(message));
    } else {
      (void)job.sink.send_complete(std::move(message));
    }
    co_return;
  }
  auto& failure = std::get<SqlRunFailure>(outcome);
  const std::uint64_t sequence = failure.message_only ? 0 : after(failure.sequence);
  const bool cancelled = !failure.message_only && failure.cancellation &&
                         co_await handle.run_state() == RunState::cancel_requested;
  if (cancelled) {
    if (!co_await handle.advance_state(RunState::cancelled)) co_return;
    (void)job.sink.send_cancelled(completion(job, sequence, elapsed_ms(started), std::move(failure.statements)));
    co_return;
  }
  if (!co_await handle.advance_state(RunState::failed)) co_return;
  auto done = completion(job, sequence, elapsed_ms(started), std::move(failure.statements));
  sql_run::SqlQueryFailure message;
  message.job_id = std::move(done.job_id);
  message.generation = std::move(done.generation);
  message.sequence = done.sequence;
  message.elapsed_ms = done.elapsed_ms;
  message.message = std::move(failure.message);
  message.statements = std::move(done.statements);
  message.row_limit_reached = done.row_limit_reached;
  message.row_limit_stopped_on_server = done.row_limit_stopped_on_server;
  (void)job.sink.send_failed(std::move(message));
}

asio::awaitable<bool> finish_history(const SqlJobServices& services, query_history::QueryRunFinish finish) {
  auto body = [finish = std::move(finish)](store::ProfileStore& store) { return query_history::finish_query_run(store, finish); };
  co_return co_await write_history(services.store, std::move(body));
}

}  // namespace

asio::awaitable<bool> write_history(const store::ProfileStoreState* state,
                                    std::function<Expected<bool, AppError>(store::ProfileStore&)> write) {
  if (state == nullptr) co_return false;
  auto body = [state, write = std::move(write)]() -> Expected<bool, AppError> { return state->with_store(write); };
  try {
    auto saved = co_await runtime::run_store_work(std::move(body));
    co_return saved && *saved;
  } catch (const runtime::BlockingWorkCancelled&) {
    // The runtime is shutting down: the row stays as it is, as after a crash.
    co_return false;
  }
}

void emit_history_changed(const SqlJobServices& services, const std::string& profile_id, bool saved) {
  if (!services.emit) return;
  Json payload = Json::object();
  payload["profileId"] = profile_id;
  payload["saved"] = saved;
  services.emit("sql-history-changed", payload);
}

asio::awaitable<void> run_sql_job(SqlRunJob job, SqlJobServices services) {
  const auto started = std::chrono::steady_clock::now();
  auto& handle = *job.handle;
  auto& manager = *services.connections;

  // A run cancelled before it started stays cancel requested and ends cancelled, touching nothing.
  (void)co_await handle.advance_state(RunState::running);
  SqlRunEngine* engine = manager.sql_run_engine(handle.session().engine());
  SqlRunOutcome outcome = SqlRunFinished{{}, 0, true};
  if (co_await handle.run_state() != RunState::cancel_requested) {
    if (engine != nullptr) {
      outcome = co_await engine->execute(job);
    } else {
      outcome = message_failure(std::string(AppError::of(ErrorCode::sql_unsupported_engine).message()));
    }
  }

  const std::string status = status_text(outcome, co_await handle.run_state());
  const StatementSummary summary = summarize_statement_results(results_of(outcome));

  const SqlTransactionStatus prior =
      (co_await manager.open_transaction_status(job.editor_id, job.generation)).value_or(SqlTransactionStatus::idle);
  const auto classes = transaction_classes(job, outcome);
  bool observation_needed = prior != SqlTransactionStatus::idle || !classes;
  if (classes) {
    for (const TransactionControl control : *classes) observation_needed = observation_needed || control != TransactionControl::none;
  }
  SqlTransactionStatus observed = SqlTransactionStatus::uncertain;
  if (engine != nullptr) observed = co_await engine->observe_after_run(job, observation_needed);
  const auto resolution = query_history::resolve_transaction_outcome(prior, classes, status == "completed", observed);

  if (resolution.final_status == SqlTransactionStatus::disconnected && prior != SqlTransactionStatus::idle) {
    // Still recorded as open here, so the loss is noted before the entry goes.
    co_await manager.note_rolled_back_transaction(job.editor_id, job.generation);
  }
  co_await manager.record_transaction_status(job.editor_id, job.generation, resolution.final_status);

  query_history::QueryRunFinish finish;
  finish.job_id = job.job_id;
  finish.status = status;
  finish.elapsed_ms = elapsed_ms(started);
  finish.completed = summary.completed;
  finish.failed = summary.failed;
  finish.skipped = summary.skipped;
  finish.rows_affected = summary.rows_affected;
  finish.own = resolution.own;
  finish.earlier = resolution.earlier;
  const bool saved = co_await finish_history(services, std::move(finish));
  emit_history_changed(services, job.profile_id, saved);

  co_await send_end_message(job, std::move(outcome), started);
  co_await manager.remove_sql_job_if(job.job_id, job.handle);
}

}  // namespace ondrel::sql_jobs
