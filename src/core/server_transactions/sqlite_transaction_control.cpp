#include <atomic>
#include <memory>

#include "core/runtime/offload.hpp"
#include "core/server_transactions/server_transaction_outcome.hpp"
#include "core/server_transactions/transaction_control.hpp"

namespace ondrel::server_transactions {

using connections::SqlTransactionAction;
using connections::SqlTransactionResolution;
using connections::SqlTransactionStatus;

namespace {

std::string confirmation_message(SqlTransactionAction action) {
  switch (action) {
    case SqlTransactionAction::begin: return "Transaction started. Changes remain uncommitted until Commit.";
    case SqlTransactionAction::commit: return "Transaction committed.";
    case SqlTransactionAction::rollback: return "Transaction rolled back.";
  }
  return {};
}

AppError outcome_uncertain() { return AppError::of(ErrorCode::sql_transaction_uncertain); }

// Set when the waiting task goes before the blocking work has answered it: nobody will learn the
// outcome, so the work retires the connection rather than leave a transaction state unreported.
struct CallerPresence {
  std::shared_ptr<std::atomic<bool>> gone = std::make_shared<std::atomic<bool>>(false);
  ~CallerPresence() { gone->store(true); }
};

}  // namespace

asio::awaitable<Expected<SqlTransactionSnapshot, AppError>> control_sqlite_transaction(
    EditorRunPermit permit, const SqlTransactionControlRequest& request) {
  auto session_handle = permit.session();
  auto& session = *session_handle.sqlite();
  if (session.transaction_record().revision != request.expectedRevision) co_return Unexpected(invalid_transaction_state());
  auto* connection = permit.sqlite();
  if (connection == nullptr) co_return Unexpected(outcome_uncertain());
  if (request.action != SqlTransactionAction::rollback && session.locked()) {
    co_return Unexpected(AppError::of(ErrorCode::connection_locked));
  }
  const bool wants_autocommit = request.action == SqlTransactionAction::begin;
  if (connection->autocommit() != wants_autocommit) co_return Unexpected(invalid_transaction_state());

  CallerPresence presence;
  const auto action = request.action;
  const auto editor_id = request.identity.editorId;
  auto work = [permit = std::move(permit), action, editor_id, gone = presence.gone]() mutable
      -> Expected<SqlTransactionSnapshot, AppError> {
    auto& sqlite = *permit.session().sqlite();
    auto* connection = permit.sqlite();
    if (connection == nullptr) return Unexpected(outcome_uncertain());
    const std::string sql(transaction_statement(action, false));
    permit.statement_sent();
    auto executed = connection->execute_batch(sql);
    auto resolution = SqlTransactionResolution::confirmed;
    std::string message;
    if (executed) {
      permit.statement_answered();
      message = confirmation_message(action);
    } else {
      message = sql + " was not confirmed. " + executed.error().message;
      if (executed.error().discard) {
        permit.retire();
        resolution = SqlTransactionResolution::uncertain;
      } else {
        permit.statement_answered();
        resolution = SqlTransactionResolution::failed;
      }
    }
    if (gone->load() && permit.sqlite() != nullptr) {
      permit.retire();
      resolution = SqlTransactionResolution::uncertain;
    }
    const auto record = sqlite.record_outcome(resolution, message);
    auto status = SqlTransactionStatus::uncertain;
    if (auto* open = permit.sqlite()) {
      status = open->autocommit() ? SqlTransactionStatus::idle : SqlTransactionStatus::in_transaction;
    }
    auto snapshot = action_snapshot(editor_id, sqlite.profile_id(), sqlite.id(), status, record.revision,
                                    ActionOutcome{resolution, record.message});
    permit.release();
    return snapshot;
  };

  std::exception_ptr fault;
  std::optional<Expected<SqlTransactionSnapshot, AppError>> answer;
  try {
    answer.emplace(co_await runtime::run_blocking(std::move(work)));
  } catch (const std::system_error&) {
    throw;  // the waiting task itself was cancelled
  } catch (...) {
    fault = std::current_exception();
  }
  if (fault) {
    session.record_outcome(SqlTransactionResolution::uncertain, kTransactionControlFailedMessage);
    co_return Unexpected(outcome_uncertain());
  }
  co_return std::move(*answer);
}

}  // namespace ondrel::server_transactions
