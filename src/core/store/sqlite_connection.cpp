#include "core/store/sqlite_connection.hpp"
#include "base/status_macros.hpp"

namespace ondrel::store {

SqliteConnection& SqliteConnection::operator=(SqliteConnection&& other) noexcept {
  if (this != &other) {
    close();
    db_ = other.db_;
    other.db_ = nullptr;
  }
  return *this;
}

Expected<SqliteConnection, SqliteFailure> SqliteConnection::open(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  SqliteConnection connection(db);
  if (rc != SQLITE_OK) {
    SqliteFailure failure{rc, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc),
                          db != nullptr ? sqlite3_system_errno(db) : 0};
    return Unexpected(std::move(failure));
  }
  sqlite3_extended_result_codes(db, 1);
  return connection;
}

void SqliteConnection::close() noexcept {
  if (db_ != nullptr) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

SqliteFailure last_failure(sqlite3* db) {
  return {sqlite3_extended_errcode(db), sqlite3_errmsg(db), sqlite3_system_errno(db)};
}

Expected<Statement, SqliteFailure> Statement::prepare(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
    return Unexpected(last_failure(db));
  }
  if (stmt == nullptr) return Unexpected(SqliteFailure{SQLITE_MISUSE, "empty statement"});
  return Statement(db, stmt);
}

Statement& Statement::bind(int index, std::string_view text) {
  const int rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (rc != SQLITE_OK && bind_status_ == SQLITE_OK) bind_status_ = rc;
  return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
  const int rc = sqlite3_bind_int64(stmt_, index, value);
  if (rc != SQLITE_OK && bind_status_ == SQLITE_OK) bind_status_ = rc;
  return *this;
}

Statement& Statement::bind_null(int index) {
  const int rc = sqlite3_bind_null(stmt_, index);
  if (rc != SQLITE_OK && bind_status_ == SQLITE_OK) bind_status_ = rc;
  return *this;
}

Expected<bool, SqliteFailure> Statement::step() {
  if (bind_status_ != SQLITE_OK) return Unexpected(SqliteFailure{bind_status_, sqlite3_errstr(bind_status_)});
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return Unexpected(last_failure(db_));
}

Expected<void, SqliteFailure> Statement::run() {
  for (;;) {
    ONDREL_ASSIGN_OR_RETURN(auto row, step());
    if (!row) return {};
  }
}

std::string Statement::column_text(int column) const {
  const auto* text = sqlite3_column_text(stmt_, column);
  if (text == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

Expected<void, SqliteFailure> execute_batch(sqlite3* db, std::string_view sql) {
  const std::string text(sql);
  char* message = nullptr;
  const int rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    SqliteFailure failure{sqlite3_extended_errcode(db), message != nullptr ? message : sqlite3_errstr(rc),
                          sqlite3_system_errno(db)};
    sqlite3_free(message);
    return Unexpected(std::move(failure));
  }
  return {};
}

namespace {

template <class Read>
auto query_first(sqlite3* db, std::string_view sql, Read read) -> Expected<decltype(read(std::declval<Statement&>())), SqliteFailure> {
  ONDREL_ASSIGN_OR_RETURN(auto statement, Statement::prepare(db, sql));
  ONDREL_ASSIGN_OR_RETURN(auto row, statement.step());
  if (!row) return Unexpected(SqliteFailure{SQLITE_DONE, "query returned no rows"});
  return read(statement);
}

}  // namespace

Expected<std::int64_t, SqliteFailure> query_int(sqlite3* db, std::string_view sql) {
  return query_first(db, sql, [](Statement& s) -> std::int64_t { return s.column_int(0); });
}

Expected<std::string, SqliteFailure> query_text(sqlite3* db, std::string_view sql) {
  return query_first(db, sql, [](Statement& s) { return s.column_text(0); });
}

Expected<std::vector<std::string>, SqliteFailure> query_text_column(sqlite3* db, std::string_view sql) {
  ONDREL_ASSIGN_OR_RETURN(auto statement, Statement::prepare(db, sql));
  std::vector<std::string> rows;
  for (;;) {
    ONDREL_ASSIGN_OR_RETURN(auto row, statement.step());
    if (!row) return rows;
    rows.push_back(statement.column_text(0));
  }
}

bool in_transaction(sqlite3* db) { return sqlite3_get_autocommit(db) == 0; }

Expected<void, SqliteFailure> commit_store_transaction(sqlite3* db) {
  auto committed = execute_batch(db, "COMMIT");
  if (in_transaction(db)) (void)execute_batch(db, "ROLLBACK");
  return committed;
}

void rollback_if_in_transaction(sqlite3* db) {
  if (in_transaction(db)) (void)execute_batch(db, "ROLLBACK");
}

}  // namespace ondrel::store
