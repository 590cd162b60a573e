#include "core/sqlite/sqlite_editor_run.hpp"

#include <asio/experimental/awaitable_operators.hpp>

#include <algorithm>
#include <utility>

#include "core/connections/editor_run_permit.hpp"
#include "core/runtime/offload.hpp"
#include "core/runtime/until_cancelled.hpp"
#include "core/sqlite/sqlite_editor_error.hpp"

namespace ondrel::sqlite {
namespace {

EditorRunFailure refusal(std::string message, bool cancelled = false) {
  auto failure = EditorRunFailure::with_message(std::move(message));
  failure.cancelled = cancelled;
  return failure;
}

// The worker ended without an answer: whatever it left on the connection is unknown, so the
// connection goes (closed off the runtime's threads) and the editor records the outcome as
// uncertain.
asio::awaitable<void> retire_after_worker_failure(connections::EditorSession session) {
  auto permit = co_await connections::EditorRunPermit::take(session);
  permit.retire();
  permit.release();
  session.sqlite()->record_outcome(connections::SqlTransactionResolution::uncertain, kWorkerFailed);
}

}  // namespace

asio::awaitable<Expected<SqliteRunSuccess, EditorRunFailure>> run_sqlite_editor_plan(
    connections::EditorSession session, SqliteRunPlan plan, std::shared_ptr<connections::SqlRunHandle> handle,
    std::shared_ptr<SqliteResultSink> sink) {
  using namespace asio::experimental::awaitable_operators;
  auto* sqlite = session.sqlite();
  if (sqlite == nullptr) co_return Unexpected(refusal(kExpiredPlan));

  auto taken = connections::EditorRunPermit::take(session);
  auto cancelled = runtime::until_cancelled(handle->cancel_token());
  auto first = co_await (std::move(taken) || std::move(cancelled));
  if (first.index() == 1) co_return Unexpected(refusal(kSqliteCancelledMessage, true));
  auto permit = std::move(std::get<0>(first));
  if (handle->cancel_token().is_cancelled()) co_return Unexpected(refusal(kSqliteCancelledMessage, true));
  if (plan.owner.profile_id != sqlite->profile_id() || plan.owner.session_id != sqlite->id()) {
    co_return Unexpected(refusal(kExpiredPlan));
  }
  if (sqlite->locked() && std::find(plan.writes.begin(), plan.writes.end(), true) != plan.writes.end()) {
    co_return Unexpected(refusal(kConnectionLockedRun));
  }

  auto work = [permit = std::move(permit), inputs = std::move(plan.inputs), handle, sink]() mutable {
    // Held here, so the editor is free again before the answer reaches the job.
    auto held = std::move(permit);
    return run_sqlite_editor_job(held, inputs, handle, *sink);
  };
  bool worker_failed = false;
  Expected<SqliteRunSuccess, EditorRunFailure> outcome = Unexpected(refusal(kWorkerFailed));
  try {
    outcome = co_await runtime::run_blocking(std::move(work));
  } catch (...) {  // the job faulted or was dropped before it ran
    worker_failed = true;
  }
  if (worker_failed) {
    co_await retire_after_worker_failure(session);
    co_return Unexpected(refusal(kWorkerFailed));
  }
  co_return outcome;
}

}  // namespace ondrel::sqlite
