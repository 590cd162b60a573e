#pragma once
// Opening a user's SQLite file. Every connection on a user's file is opened here, in one of two
// modes, never with the create flag (a missing file is not made) and never with URI names (a
// "file:" name is only a file name). Each starts with a busy timeout of 5 seconds.

#include <sqlite3.h>

#include <filesystem>
#include <string_view>

#include "base/expected.hpp"
#include "contracts/error.hpp"
#include "core/store/sqlite_connection.hpp"

namespace ondrel::sqlite {

using store::SqliteConnection;
using store::SqliteFailure;

enum class SqliteOpenMode { reader, writer };

inline constexpr int kSqliteReaderFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;
inline constexpr int kSqliteWriterFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
static_assert(kSqliteReaderFlags == 0x8001 && kSqliteWriterFlags == 0x8002);

inline constexpr int kSqliteBusyTimeoutMs = 5000;
inline constexpr int kSqliteEditorBusyTimeoutMs = 250;

// The one text every failure to open or verify a user's file answers with.
AppError sqlite_file_unavailable();

// Trims the text, resolves it to the canonical absolute path (links followed) and requires a
// regular file there. A file-system check only; the file is not opened.
Expected<std::filesystem::path, AppError> resolve_sqlite_file_path(std::string_view text);

// Opens `path` (already resolved) in `mode` with the 5-second busy timeout. Blocking.
Expected<SqliteConnection, SqliteFailure> open_sqlite_file(const std::filesystem::path& path, SqliteOpenMode mode);

}  // namespace ondrel::sqlite
