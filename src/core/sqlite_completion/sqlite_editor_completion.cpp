#include "core/sqlite_completion/sqlite_editor_completion.hpp"

#include <utility>

#include "core/connections/editor_run_permit.hpp"
#include "core/runtime/offload.hpp"
#include "core/sqlite/sqlite_engine_connector.hpp"
#include "core/sqlite_completion/sqlite_completion_load.hpp"

namespace ondrel::sqlite_completion {

Json SqlEditorCompletion::to_json() const {
  Json relation_list = Json::array();
  for (const auto& relation : relations) relation_list.push_back(relation.to_json());
  Json out = Json::object();
  out["identity"] = Json{{"editorId", identity.editorId}, {"profileId", identity.profileId},
                         {"generation", identity.generation}};
  out["relations"] = std::move(relation_list);
  return out;
}

asio::awaitable<Expected<SqlEditorCompletion, AppError>> complete_sqlite_editor(
    connections::EditorSession session, connections::SqlTransactionIdentity identity) {
  auto* sqlite = session.sqlite();
  if (sqlite == nullptr) co_return Unexpected(AppError::of(ErrorCode::sql_unsupported_engine));
  auto permit = connections::EditorRunPermit::try_take(session);
  if (!permit) co_return Unexpected(AppError::with_constant(ErrorCode::sql_transaction_invalid_state, kSqliteEditorRunning));
  const bool read_only = sqlite->locked();
  auto task = [permit = std::move(*permit), read_only]() mutable -> Expected<std::vector<CompletionRelation>, AppError> {
    // Held here, so the connection is free again before the answer reaches the caller.
    auto held = std::move(permit);
    sqlite3* db = sqlite::sqlite_handle_of(held.sqlite());
    if (db == nullptr) return Unexpected(AppError::of(ErrorCode::sql_transaction_disconnected));
    return run_sqlite_completion(db, read_only);
  };
  Expected<std::vector<CompletionRelation>, AppError> relations = Unexpected(AppError::of(ErrorCode::metadata_query_failed));
  try {
    relations = co_await runtime::run_blocking(std::move(task));
  } catch (...) {  // the task faulted or was dropped: answered as a failed read
    co_return Unexpected(AppError::of(ErrorCode::metadata_query_failed));
  }
  if (!relations) co_return Unexpected(std::move(relations.error()));
  co_return SqlEditorCompletion{std::move(identity), std::move(*relations)};
}

}  // namespace ondrel::sqlite_completion
