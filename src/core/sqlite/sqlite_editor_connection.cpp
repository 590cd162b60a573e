#include "core/sqlite/sqlite_editor_connection.hpp"

#include "base/status_macros.hpp"
#include "core/sqlite/sqlite_hooks.hpp"

namespace ondrel::sqlite {

Expected<SqliteConnection, AppError> open_sqlite_editor_connection(std::string_view path, bool locked) {
  ONDREL_ASSIGN_OR_RETURN(auto canonical, resolve_sqlite_file_path(path));
  auto connection = open_sqlite_file(canonical, locked ? SqliteOpenMode::reader : SqliteOpenMode::writer);
  if (!connection) return Unexpected(sqlite_file_unavailable());
  sqlite3* db = connection->get();
  const bool prepared = sqlite3_busy_timeout(db, kSqliteEditorBusyTimeoutMs) == SQLITE_OK &&
                        store::execute_batch(db, "PRAGMA foreign_keys=ON;").has_value() &&
                        (!locked || store::execute_batch(db, "PRAGMA query_only=ON;").has_value()) &&
                        install_editor_authorizer(db, locked).has_value();
  if (!prepared) return Unexpected(sqlite_file_unavailable());
  return std::move(*connection);
}

}  // namespace ondrel::sqlite
