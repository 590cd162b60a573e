#include "self_test/sqlite_probe.hpp"

#include <sqlite3.h>

namespace ondrel::self_test {
namespace {

// Finalizes the statement on every path out of query_single_text.
struct StatementGuard {
  sqlite3_stmt* statement = nullptr;
  ~StatementGuard() { sqlite3_finalize(statement); }
};

}  // namespace

std::string sqlite_error_text(const SqliteError& error) {
  if (!error.message.empty()) return error.message;
  return sqlite3_errstr(error.code);
}

SqliteError last_sqlite_error(sqlite3* db) {
  return SqliteError{sqlite3_extended_errcode(db), sqlite3_errmsg(db)};
}

Expected<std::string, SqliteError> query_single_text(sqlite3* db, std::string_view sql) {
  StatementGuard guard;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &guard.statement, nullptr) != SQLITE_OK) {
    return Unexpected(last_sqlite_error(db));
  }
  if (guard.statement == nullptr) {
    return Unexpected(SqliteError{SQLITE_MISUSE, "Query returned no rows"});
  }
  if (const int needed = sqlite3_bind_parameter_count(guard.statement); needed != 0) {
    return Unexpected(SqliteError{SQLITE_RANGE, "Wrong number of parameters passed to query. Got 0, needed " +
                                                    std::to_string(needed)});
  }
  const int step = sqlite3_step(guard.statement);
  if (step == SQLITE_DONE) {
    return Unexpected(SqliteError{SQLITE_DONE, "Query returned no rows"});
  }
  if (step != SQLITE_ROW) {
    return Unexpected(last_sqlite_error(db));
  }
  const auto* text = sqlite3_column_text(guard.statement, 0);
  const int length = sqlite3_column_bytes(guard.statement, 0);
  if (text == nullptr) {
    return Unexpected(SqliteError{SQLITE_MISMATCH, "Invalid column type Null at index: 0, name: " +
                                                       std::string(sqlite3_column_name(guard.statement, 0))});
  }
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
}

Expected<void, SqliteError> execute_batch(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    SqliteError error{rc, message != nullptr ? message : ""};
    sqlite3_free(message);
    return Unexpected(std::move(error));
  }
  return {};
}

}  // namespace ondrel::self_test
