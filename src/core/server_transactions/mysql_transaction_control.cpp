#include "core/server_transactions/server_transaction_outcome.hpp"
#include "core/server_transactions/transaction_control.hpp"

namespace ondrel::server_transactions {

using connections::SqlTransactionAction;

asio::awaitable<Expected<SqlTransactionSnapshot, AppError>> control_mysql_transaction(
    EditorRunPermit& permit, const SqlTransactionControlRequest& request) {
  auto& session = *permit.session().mysql();
  const auto before = connections::read_mysql_editor_status(session, permit.mysql());
  if (session.revision().load() != request.expectedRevision || !action_allowed(request.action, before)) {
    co_return Unexpected(invalid_transaction_state());
  }
  if (request.action != SqlTransactionAction::rollback && session.locked()) {
    co_return Unexpected(AppError::of(ErrorCode::connection_locked));
  }
  auto* connection = permit.mysql();
  if (connection == nullptr) co_return Unexpected(AppError::of(ErrorCode::sql_transaction_disconnected));

  session.revision().fetch_add(1);
  std::string sql(transaction_statement(request.action, false));
  session.note_statement_verb(*connection, sql);
  auto limits = Limits::within(kTransactionStatementLimit);
  permit.statement_sent();
  auto sent = co_await connection->execute(sql, limits);
  const std::string lost_message(kConnectionLostVerifyMessage);
  auto outcome = classify_action(sent, permit, lost_message);

  const auto after = connections::read_mysql_editor_status(session, permit.mysql());
  co_return action_snapshot(request.identity.editorId, session.profile_id(), session.id(), after,
                            session.revision().load(), std::move(outcome));
}

}  // namespace ondrel::server_transactions
