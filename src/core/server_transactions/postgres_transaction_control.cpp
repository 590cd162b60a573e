#include "core/server_transactions/server_transaction_outcome.hpp"
#include "core/server_transactions/transaction_control.hpp"

namespace ondrel::server_transactions {

asio::awaitable<Expected<SqlTransactionSnapshot, AppError>> control_postgres_transaction(
    EditorRunPermit& permit, const SqlTransactionControlRequest& request) {
  auto& session = *permit.session().postgres();
  const auto before = co_await connections::observe_postgres_transaction_state(session);
  if (session.revision().load() != request.expectedRevision || !action_allowed(request.action, before)) {
    co_return Unexpected(invalid_transaction_state());
  }

  session.revision().fetch_add(1);
  std::string sql(transaction_statement(request.action, false));
  auto limits = Limits::within(kTransactionStatementLimit);
  permit.statement_sent();
  auto sent = co_await session.client().simple_query(sql, limits);
  // PostgreSQL reports a lost connection with the engine's own text.
  const std::string lost_message;
  auto outcome = classify_action(sent, permit, lost_message);

  const auto after = co_await connections::observe_postgres_transaction_state(session);
  co_return action_snapshot(request.identity.editorId, session.profile_id(), session.id(), after,
                            session.revision().load(), std::move(outcome));
}

}  // namespace ondrel::server_transactions
