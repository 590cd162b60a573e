// Editor transactions: every action names the editor connection by an identity that includes its
// generation, carries the revision the page last saw, and ends in a snapshot that says whether its
// outcome is confirmed, failed or uncertain.

#include "contracts/engine_capabilities.hpp"
#include "core/connections/connection_manager.hpp"
#include "core/connections/editor_run_permit.hpp"
#include "core/server_transactions/transaction_control.hpp"

namespace ondrel::connections {

namespace {

bool supports_manual_transactions(std::string_view engine) {
  return engine_supports(engine, EngineFeature::manualTransactions);
}

AppError identity_mismatch() { return AppError::of(ErrorCode::sql_transaction_identity_mismatch); }

}  // namespace

asio::awaitable<Expected<EditorSession, AppError>> ConnectionManager::find_transaction_editor(
    SqlTransactionIdentity identity) {
  EditorKey key{identity.profileId, identity.editorId};
  std::optional<EditorSession> found;
  {
    auto editors = co_await editor_sessions_.lock();
    auto entry = editors->find(key);
    if (entry == editors->end()) co_return Unexpected(AppError::of(ErrorCode::sql_transaction_disconnected));
    if (entry->second.session_id() != identity.generation) co_return Unexpected(identity_mismatch());
    if (!entry->second.is_closed()) co_return entry->second;
  }
  // Lost: the editor goes through the same handling as a lost editor found by a SQL run.
  auto checked = co_await check_editor_session(key);
  if (!checked) co_return Unexpected(std::move(checked).error());
  co_return Unexpected(AppError::with_constant(ErrorCode::sql_transaction_disconnected, kConnectionLostRunAgainMessage));
}

asio::awaitable<Expected<bool, AppError>> ConnectionManager::check_editor_transaction_identity(
    const profiles::SavedProfile& profile, SqlTransactionIdentity identity) {
  if (!supports_manual_transactions(profile.engine)) co_return Unexpected(AppError::of(ErrorCode::sql_unsupported_engine));
  const auto blank = identity.editorId.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
  if (blank || identity.profileId != profile.id) co_return Unexpected(identity_mismatch());
  const auto family = engine_family_of(profile.engine);
  if (!family) co_return false;
  co_return co_await has_registered_session(*family, profile.id);
}

asio::awaitable<Expected<SqlTransactionSnapshot, AppError>> ConnectionManager::control_editor_transaction(
    const profiles::SavedProfile& profile, SqlTransactionControlRequest request) {
  if (!supports_manual_transactions(profile.engine)) co_return Unexpected(AppError::of(ErrorCode::sql_unsupported_engine));
  if (request.identity.profileId != profile.id) co_return Unexpected(identity_mismatch());
  // Rolling back only ever removes work, so a locked profile allows it.
  if (profile.locked && request.action != SqlTransactionAction::rollback) {
    co_return Unexpected(AppError::of(ErrorCode::connection_locked));
  }
  ONDREL_CO_ASSIGN_OR_RETURN(auto editor, co_await find_transaction_editor(request.identity));
  {
    auto jobs = co_await sql_jobs_->lock();
    for (const auto& [id, handle] : *jobs) {
      if (handle->session_id() == request.identity.generation) {
        co_return Unexpected(server_transactions::invalid_transaction_state());
      }
    }
  }
  if (editor.engine() == EditorEngine::duckdb) co_return Unexpected(AppError::of(ErrorCode::sql_unsupported_engine));

  // Never waits for a busy editor: a running SQL job holds the permit for its whole run.
  auto permit = EditorRunPermit::try_take(editor);
  if (!permit) co_return Unexpected(server_transactions::invalid_transaction_state());
  std::optional<Expected<SqlTransactionSnapshot, AppError>> answer;
  switch (editor.engine()) {
    case EditorEngine::postgres:
      answer.emplace(co_await server_transactions::control_postgres_transaction(*permit, request));
      break;
    case EditorEngine::mysql:
      answer.emplace(co_await server_transactions::control_mysql_transaction(*permit, request));
      break;
    case EditorEngine::sqlserver:
      answer.emplace(co_await server_transactions::control_sqlserver_transaction(*permit, request));
      break;
    case EditorEngine::sqlite: {
      EditorRunPermit held = std::move(*permit);
      answer.emplace(co_await server_transactions::control_sqlite_transaction(std::move(held), request));
      break;
    }
    case EditorEngine::duckdb: break;
  }
  permit.reset();
  if (!answer) co_return Unexpected(AppError::of(ErrorCode::sql_unsupported_engine));
  if (!*answer) co_return std::move(*answer);

  const auto& snapshot = **answer;
  co_await record_transaction_status(request.identity.editorId, request.identity.generation, snapshot.status);
  record_use(request.identity.profileId);
  co_return std::move(*answer);
}

}  // namespace ondrel::connections
