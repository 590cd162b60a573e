#include "core/sqlite/sqlite_locked_refusal.hpp"

#include "core/sqlite/sqlite_hooks.hpp"

namespace ondrel::sqlite {
namespace {

// Only white space, comments and semicolons may follow the first statement.
bool only_separators_after(sqlite3* db, const char* tail, const char* end) {
  while (tail != nullptr && tail < end) {
    sqlite3_stmt* next = nullptr;
    const char* rest = nullptr;
    if (sqlite3_prepare_v3(db, tail, static_cast<int>(end - tail), 0, &next, &rest) != SQLITE_OK) return false;
    const bool empty = next == nullptr;
    sqlite3_finalize(next);
    if (!empty) return false;
    if (rest == tail) break;
    tail = rest;
  }
  return true;
}

}  // namespace

bool prepares_when_unlocked(sqlite3* db, std::string_view sql) {
  bool prepared = false;
  if (install_relaxed_authorizer(db)) {
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), 0, &statement, &tail);
    prepared = rc == SQLITE_OK && statement != nullptr && only_separators_after(db, tail, sql.data() + sql.size());
    sqlite3_finalize(statement);
  }
  // Should this fail, the read-only open and query_only still keep the file unwritten.
  (void)install_strict_authorizer(db);
  return prepared;
}

}  // namespace ondrel::sqlite
