#pragma once
// Verifying a user's SQLite file before it becomes a session: opened read-only once, its SQLite
// version read and a quick check run under a time limit, then closed again. Nothing is written:
// no pragma is set and nothing is attached.

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "base/expected.hpp"
#include "contracts/error.hpp"
#include "core/store/sqlite_connection.hpp"

namespace ondrel::sqlite {

// A large file cannot be fully checked while the user waits: a check cut at this limit counts as
// passed, so a damaged page past what the check reached goes unnoticed until a read meets it.
inline constexpr std::chrono::seconds kQuickCheckLimit{3};

struct SqliteFileFacts {
  std::string sqlite_version;
  std::string check;  // the quick check's first row; "ok" also when the limit cut it
};

// The first row of "PRAGMA quick_check", or nothing when the time limit interrupted it. Any
// other failure is SQLite's.
Expected<std::optional<std::string>, store::SqliteFailure> run_sqlite_quick_check(sqlite3* db,
                                                                                  std::chrono::nanoseconds limit);

// The blocking check of a resolved file. Every failure is the one "could not open" error; the
// SQLite text is dropped. A check that found problems is such a failure too.
Expected<SqliteFileFacts, AppError> check_sqlite_file(const std::filesystem::path& canonical_path);

// What the session summary shows of a file: its name (or "SQLite database" when the name is not
// UTF-8) and its folder (lossily converted; "." without one).
std::string sqlite_database_label(const std::filesystem::path& canonical_path);
std::string sqlite_host_label(const std::filesystem::path& canonical_path);

}  // namespace ondrel::sqlite
