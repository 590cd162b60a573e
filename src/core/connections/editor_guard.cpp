// The guard every path that closes or replaces editor sessions runs first: closing an editor's
// connection while it runs SQL, or while it may hold uncommitted work, would end that work
// silently (the server rolls an open transaction back when its connection goes).

#include "core/connections/connection_manager.hpp"
#include "core/connections/editor_run_permit.hpp"
#include "core/connections/editor_status_reads.hpp"

namespace ondrel::connections {

namespace {

constexpr const char* kEditorBusyMessage =
    "A SQLite editor is still running. Finish or cancel its query before closing the editor or changing the "
    "connection.";
constexpr const char* kEditorOpenTransactionMessage =
    "A SQL editor has an open or unconfirmed transaction. Commit or roll back in that editor before closing it or "
    "changing the connection.";

AppError editor_busy() { return AppError::with_constant(ErrorCode::sql_transaction_invalid_state, kEditorBusyMessage); }
AppError editor_holds_transaction() {
  return AppError::with_constant(ErrorCode::sql_transaction_invalid_state, kEditorOpenTransactionMessage);
}

}  // namespace

asio::awaitable<Expected<void, AppError>> check_editor_closable(EditorSession session) {
  auto permit = EditorRunPermit::try_take(session);
  if (!permit) co_return Unexpected(editor_busy());

  auto status = SqlTransactionStatus::idle;
  switch (session.engine()) {
    case EditorEngine::postgres: status = co_await observe_postgres_transaction_state(*session.postgres()); break;
    case EditorEngine::mysql: status = co_await ping_mysql_editor(*permit); break;
    case EditorEngine::sqlserver: status = co_await query_sqlserver_transaction_state(*permit); break;
    case EditorEngine::sqlite: {
      auto* connection = permit->sqlite();
      if (connection != nullptr && !connection->autocommit()) status = SqlTransactionStatus::in_transaction;
      break;
    }
    case EditorEngine::duckdb: break;
  }
  if (may_hold_open_transaction(status)) co_return Unexpected(editor_holds_transaction());
  co_return Expected<void, AppError>();
}

asio::awaitable<Expected<void, AppError>> ConnectionManager::check_profile_editors_closable(std::string profile_id) {
  std::vector<EditorSession> editors;
  {
    auto table = co_await editor_sessions_.lock();
    for (const auto& [key, session] : *table) {
      if (session.profile_id() == profile_id) editors.push_back(session);
    }
  }
  if (editors.empty()) co_return Expected<void, AppError>();
  {
    auto jobs = co_await sql_jobs_->lock();
    for (const auto& [id, handle] : *jobs) {
      for (const auto& editor : editors) {
        if (handle->session_id() == editor.session_id()) co_return Unexpected(editor_busy());
      }
    }
  }
  for (auto& editor : editors) {
    auto closable = co_await check_editor_closable(editor);
    if (!closable) co_return Unexpected(std::move(closable).error());
  }
  co_return Expected<void, AppError>();
}

asio::awaitable<std::set<TransactionKey>> ConnectionManager::active_transaction_keys() {
  std::set<TransactionKey> keys;
  {
    auto open = co_await open_transactions_->lock();
    for (const auto& [key, status] : *open) keys.insert(key);
  }
  auto jobs = co_await sql_jobs_->lock();
  for (const auto& [id, handle] : *jobs) {
    if (handle->transaction_key()) keys.insert(*handle->transaction_key());
  }
  co_return keys;
}

}  // namespace ondrel::connections
