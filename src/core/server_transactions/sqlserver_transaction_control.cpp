#include "core/connections/editor_status_reads.hpp"
#include "core/server_transactions/server_transaction_outcome.hpp"
#include "core/server_transactions/transaction_control.hpp"

namespace ondrel::server_transactions {

using connections::SqlTransactionAction;
using connections::SqlTransactionResolution;
using connections::SqlTransactionStatus;
using connections::StatementFailure;

asio::awaitable<Expected<SqlTransactionSnapshot, AppError>> control_sqlserver_transaction(
    EditorRunPermit& permit, const SqlTransactionControlRequest& request) {
  auto& session = *permit.session().sqlserver();
  auto before = session.tracked_status();
  if (before == SqlTransactionStatus::uncertain) before = co_await connections::query_sqlserver_transaction_state(permit);
  if (session.revision().load() != request.expectedRevision || !action_allowed(request.action, before)) {
    co_return Unexpected(invalid_transaction_state());
  }
  if (request.action != SqlTransactionAction::rollback && session.locked()) {
    co_return Unexpected(AppError::of(ErrorCode::connection_locked));
  }
  auto* client = permit.sqlserver();
  if (client == nullptr) co_return Unexpected(AppError::of(ErrorCode::sql_transaction_disconnected));

  session.revision().fetch_add(1);
  // Stays so when the outcome is never learned.
  session.set_tracked_status(SqlTransactionStatus::uncertain);
  std::string sql(transaction_statement(request.action, true));
  auto limits = Limits::within(kTransactionStatementLimit);
  permit.statement_sent();
  auto sent = co_await client->execute_batch(sql, limits);

  ActionOutcome outcome;
  if (!sent && sent.error().kind == StatementFailure::Kind::timed_out) {
    // A client brought back in step keeps serving the editor; the action's effect stays unknown.
    if (co_await client->resync()) {
      permit.statement_answered();
    } else {
      permit.retire();
    }
    outcome = {SqlTransactionResolution::uncertain, std::string(kActionTimedOutMessage)};
  } else {
    const std::string lost_message(kConnectionLostVerifyMessage);
    outcome = classify_action(sent, permit, lost_message);
  }

  const auto after = co_await connections::query_sqlserver_transaction_state(permit);
  co_return action_snapshot(request.identity.editorId, session.profile_id(), session.id(), after,
                            session.revision().load(), std::move(outcome));
}

}  // namespace ondrel::server_transactions
