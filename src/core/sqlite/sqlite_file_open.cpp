#include "core/sqlite/sqlite_file_open.hpp"

#include <system_error>

#include "base/status_macros.hpp"
#include "base/utf8.hpp"

namespace ondrel::sqlite {

AppError sqlite_file_unavailable() {
  return AppError(ErrorCode::connection_unavailable, "Ondrel could not open the SQLite database file.");
}

Expected<std::filesystem::path, AppError> resolve_sqlite_file_path(std::string_view text) {
  const auto trimmed = utf8::trim_white_space(text);
  if (trimmed.empty()) return Unexpected(AppError(ErrorCode::connection_invalid_input, "Choose a valid SQLite database file."));
  const AppError not_a_file(ErrorCode::connection_database_not_found,
                            "The selected SQLite database file does not exist or is not a file.");
  std::error_code error;
  auto canonical = std::filesystem::canonical(std::filesystem::path(std::string(trimmed)), error);
  if (error) return Unexpected(not_a_file);
  if (!std::filesystem::is_regular_file(canonical, error) || error) return Unexpected(not_a_file);
  return canonical;
}

Expected<SqliteConnection, SqliteFailure> open_sqlite_file(const std::filesystem::path& path, SqliteOpenMode mode) {
  const int flags = mode == SqliteOpenMode::reader ? kSqliteReaderFlags : kSqliteWriterFlags;
  ONDREL_ASSIGN_OR_RETURN(auto connection, SqliteConnection::open(path.string(), flags));
  if (const int rc = sqlite3_busy_timeout(connection.get(), kSqliteBusyTimeoutMs); rc != SQLITE_OK) {
    return Unexpected(store::last_failure(connection.get()));
  }
  return connection;
}

}  // namespace ondrel::sqlite
