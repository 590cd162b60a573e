#pragma once
// Reading the relations and columns of an editor's SQLite file for name completion. The read is
// small and bounded: it holds the editor's connection for at most half a second and answers the
// whole list or fails; a list cut short or mixed across a schema change is never answered.

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/expected.hpp"
#include "base/limits.hpp"
#include "contracts/error.hpp"
#include "core/sqlite_completion/completion_relation.hpp"
#include "core/store/sqlite_connection.hpp"

namespace ondrel::sqlite_completion {

inline constexpr Clock::duration kCompletionBudget = std::chrono::milliseconds(500);
inline constexpr int kCompletionProgressPeriod = 1000;

struct CompletionLimits {
  std::size_t relations = 2000;
  std::size_t columns = 20'000;
  std::uint64_t text_bytes = 1'048'576;
};

struct SqliteSchemaVersions {
  std::int64_t main = 0;
  std::int64_t temp = 0;
  friend bool operator==(const SqliteSchemaVersions&, const SqliteSchemaVersions&) = default;
};

Expected<SqliteSchemaVersions, store::SqliteFailure> read_sqlite_schema_versions(sqlite3* db);

// The tables, views and virtual tables of "main" and "temp" (none of SQLite's own), each with its
// visible columns in column order, sorted by schema and then name byte by byte. Every failure is
// metadata_query_failed.
Expected<std::vector<CompletionRelation>, AppError> load_sqlite_completion_relations(
    sqlite3* db, Clock::time_point deadline, const CompletionLimits& limits = {});

// The blocking body of one completion on the editor's connection: the editor's authorizer (with
// its lock flag) is put in place and stays; a progress callback stops the read at the budget and is
// removed again.
Expected<std::vector<CompletionRelation>, AppError> run_sqlite_completion(sqlite3* db, bool read_only);

}  // namespace ondrel::sqlite_completion
