#pragma once
// SQLite files made for a test: created with their content, then opened by the code under test
// as a user's file would be.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "core/store/sqlite_connection.hpp"

namespace ondrel::sqlite::testing {

// Creates (or extends) the database at `path` by running `sql` on a plain connection.
inline void make_database(const std::filesystem::path& path, std::string_view sql) {
  auto connection = store::SqliteConnection::open(path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(connection.has_value()) << connection.error().message;
  auto done = store::execute_batch(connection->get(), sql);
  ASSERT_TRUE(done.has_value()) << done.error().message;
}

inline std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

inline void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// SQLite's primary result code of preparing `sql` on `db` (SQLITE_OK when it compiles).
inline int prepare_code(sqlite3* db, std::string_view sql) {
  auto statement = store::Statement::prepare(db, sql);
  return statement ? SQLITE_OK : statement.error().primary_code();
}

// SQLite's message when preparing `sql` fails; empty when it compiles.
inline std::string prepare_message(sqlite3* db, std::string_view sql) {
  auto statement = store::Statement::prepare(db, sql);
  return statement ? std::string() : statement.error().message;
}

// The primary result code of running `sql` to its end.
inline int run_code(sqlite3* db, std::string_view sql) {
  auto statement = store::Statement::prepare(db, sql);
  if (!statement) return statement.error().primary_code();
  auto ran = statement->run();
  return ran ? SQLITE_OK : ran.error().primary_code();
}

}  // namespace ondrel::sqlite::testing
