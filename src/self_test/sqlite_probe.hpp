#pragma once
// The few SQLite calls the self-test makes, with the driver's error texts.

#include <string>
#include <string_view>

#include "base/expected.hpp"

struct sqlite3;

namespace ondrel::self_test {

// An error of the SQLite driver: the engine's result code and its message.
struct SqliteError {
  int code = 0;
  std::string message;
};

// The display text of a driver error.
std::string sqlite_error_text(const SqliteError& error);

// The last error recorded on `db`.
SqliteError last_sqlite_error(sqlite3* db);

// Runs a statement that takes no parameters and answers the first column of its first row as
// text. A statement that declares parameters, or that yields no row, is an error.
Expected<std::string, SqliteError> query_single_text(sqlite3* db, std::string_view sql);

// Runs a batch of statements separated by semicolons.
Expected<void, SqliteError> execute_batch(sqlite3* db, const std::string& sql);

}  // namespace ondrel::self_test
