#pragma once
// A thin, owning wrapper over one SQLite (SQLCipher) connection and the few query shapes the store
// needs. SQLite's own error text stays inside the store: callers map failures to store errors.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.hpp"

namespace ondrel::store {

struct SqliteFailure {
  int code = SQLITE_ERROR;  // extended result code
  std::string message;
  int system_errno = 0;  // the operating system's error behind an I/O failure, 0 when none
  int primary_code() const { return code & 0xff; }
};

// Owns a connection; closing is sqlite3_close_v2, so statements left behind cannot keep it open.
class SqliteConnection {
 public:
  SqliteConnection() = default;
  explicit SqliteConnection(sqlite3* db) : db_(db) {}
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;
  SqliteConnection(SqliteConnection&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
  SqliteConnection& operator=(SqliteConnection&& other) noexcept;
  ~SqliteConnection() { close(); }

  static Expected<SqliteConnection, SqliteFailure> open(const std::string& path, int flags);

  sqlite3* get() const noexcept { return db_; }
  explicit operator bool() const noexcept { return db_ != nullptr; }
  void close() noexcept;

 private:
  sqlite3* db_ = nullptr;
};

// The flags the store opens with: read-write, create, URI names, no connection mutex (the store
// serialises access itself).
inline constexpr int kStoreOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

SqliteFailure last_failure(sqlite3* db);

// A prepared statement with positional binding (?1, ?2, ...).
class Statement {
 public:
  static Expected<Statement, SqliteFailure> prepare(sqlite3* db, std::string_view sql);
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) { other.stmt_ = nullptr; }
  Statement& operator=(Statement&&) = delete;
  ~Statement() { sqlite3_finalize(stmt_); }

  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, std::int64_t value);
  Statement& bind_null(int index);
  // True for a row, false when done.
  Expected<bool, SqliteFailure> step();
  // Steps until done.
  Expected<void, SqliteFailure> run();

  int column_type(int column) const { return sqlite3_column_type(stmt_, column); }
  std::int64_t column_int(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::string column_text(int column) const;
  sqlite3_stmt* get() const noexcept { return stmt_; }

 private:
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  sqlite3* db_;
  sqlite3_stmt* stmt_;
  int bind_status_ = SQLITE_OK;
};

Expected<void, SqliteFailure> execute_batch(sqlite3* db, std::string_view sql);
// First column of the only (first) row; no row is a failure.
Expected<std::int64_t, SqliteFailure> query_int(sqlite3* db, std::string_view sql);
Expected<std::string, SqliteFailure> query_text(sqlite3* db, std::string_view sql);
// First column of every row, as text (NULL as empty text).
Expected<std::vector<std::string>, SqliteFailure> query_text_column(sqlite3* db, std::string_view sql);

bool in_transaction(sqlite3* db);
// "COMMIT", then "ROLLBACK" when the connection is still inside a transaction afterwards.
Expected<void, SqliteFailure> commit_store_transaction(sqlite3* db);
// "ROLLBACK" when inside a transaction; its own failure is ignored.
void rollback_if_in_transaction(sqlite3* db);

}  // namespace ondrel::store
