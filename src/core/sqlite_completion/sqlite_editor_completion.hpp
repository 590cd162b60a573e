#pragma once
// Name completion on a SQLite editor's own connection: taken only when no run holds it, read on
// the blocking pool, and given back on every path so a failed completion never leaves the editor
// locked.

#include <vector>

#include <asio/awaitable.hpp>

#include "base/expected.hpp"
#include "contracts/error.hpp"
#include "contracts/json.hpp"
#include "core/connections/editor_session.hpp"
#include "core/connections/sql_transaction.hpp"
#include "core/sqlite_completion/completion_relation.hpp"

namespace ondrel::sqlite_completion {

inline constexpr const char* kSqliteEditorRunning =
    "A SQLite editor is still running. Finish or cancel its query before closing the editor or changing the connection.";

struct SqlEditorCompletion {
  connections::SqlTransactionIdentity identity;
  std::vector<CompletionRelation> relations;

  // {"identity": {"editorId", "profileId", "generation"}, "relations": [...]}.
  Json to_json() const;
};

// The editor session must be a SQLite one whose connection is free right now; `identity` is
// answered unchanged. An editor whose connection was discarded answers sql_transaction_disconnected.
asio::awaitable<Expected<SqlEditorCompletion, AppError>> complete_sqlite_editor(
    connections::EditorSession session, connections::SqlTransactionIdentity identity);

}  // namespace ondrel::sqlite_completion
