// SQLite text cut where sqlite3_complete says a statement ends, and each statement's verdict.

#include <gtest/gtest.h>

#include <string>

#include "core/sql_text/sqlite_split.hpp"
#include "split_expectations.hpp"

namespace ondrel::sql_text {
namespace {

using testing::expect_failure;
using testing::expect_pieces;
using testing::kChooseComplete;
using testing::Piece;
using testing::SplitCase;

constexpr std::string_view kNul =
    "The SQL contains a NUL character (U+0000), which this database cannot read in statement text. Remove it and "
    "run again; it often comes from text pasted out of a binary file.";

TEST(SqliteSplit, CutsWhereSqliteSaysAStatementIsComplete) {
  const SplitCase cases[] = {
      {"SELECT 1; SELECT 2", {{"SELECT 1;", 0, 9}, {"SELECT 2", 10, 18}}},
      {"SELECT 'a;b'; SELECT [x;y]; SELECT \"p;\"\"q\"; SELECT `r;s`",
       {{"SELECT 'a;b';", 0, 13}, {"SELECT [x;y];", 14, 27}, {"SELECT \"p;\"\"q\";", 28, 43}, {"SELECT `r;s`", 44, 56}}},
      {"SELECT 1 -- note", {{"SELECT 1 -- note", 0, 16}}},
      {"SELECT 1 /* a; */ + 1;", {{"SELECT 1 /* a; */ + 1;", 0, 22}}},
      {" ;; -- c\n /* d */ SELECT 1 ;  ;", {{"SELECT 1 ;", 18, 28}}},
      {"CREATE TRIGGER t AFTER INSERT ON x BEGIN DELETE FROM y; UPDATE z SET a = 1; END; SELECT 1",
       {{"CREATE TRIGGER t AFTER INSERT ON x BEGIN DELETE FROM y; UPDATE z SET a = 1; END;", 0, 80}, {"SELECT 1", 81, 89}}},
      {"SELECT '\xF0\x9F\x98\x80'; SELECT 2", {{"SELECT '\xF0\x9F\x98\x80';", 0, 12}, {"SELECT 2", 13, 21}}},
  };
  for (const SplitCase& c : cases) expect_pieces(split_sqlite_statements(c.text), c.pieces, c.text);
}

TEST(SqliteSplit, RefusesUnfinishedText) {
  const struct {
    std::string text;
    std::string_view message;
  } cases[] = {
      {"", kChooseComplete},
      {"  -- c\n;; /* d */ ", kChooseComplete},
      {"SELECT 1; /* open", kChooseComplete},
      {"SELECT 'open", kChooseComplete},
      {"SELECT [open", kChooseComplete},
      {"SELECT '", kChooseComplete},
      {"CREATE TRIGGER t AFTER INSERT ON x BEGIN DELETE FROM y;", kChooseComplete},
      {std::string("SELECT 1; -- \0 in a comment", 27), kNul},
  };
  for (const auto& c : cases) expect_failure(split_sqlite_statements(c.text), ErrorCode::sql_invalid_scope, c.message, c.text);
}

constexpr auto kRead = StatementSafety::ReadOnly;
constexpr auto kHigh = StatementSafety::HighRisk;
constexpr auto kMutation = StatementSafety::Mutation;
constexpr const char* kReadReason = "Read statement; SQLite also enforces the connection lock.";
constexpr const char* kSetting = "Changes a database setting.";
constexpr const char* kCouldNotProve = "Ondrel could not prove this statement is safe to run without review.";

TEST(SqliteClassify, GivesEachStatementItsVerdict) {
  testing::expect_single_verdicts({
      {"SELECT replace(a, 'x', 'y') FROM t", kRead, kReadReason},
      {"SELECT replace /* why */ (a, 'x', 'y') FROM t", kHigh, "This WITH query changes data."},
      {"WITH d AS (SELECT 1) DELETE FROM t", kHigh, "This WITH query changes data."},
      {"WITH d AS (SELECT 1) SELECT * FROM d", kRead, kReadReason},
      {"VALUES (1)", kRead, kReadReason},
      {"EXPLAIN QUERY PLAN DELETE FROM t", kRead, kReadReason},
      {"UPDATE t SET a = 1", kHigh, "No WHERE clause, so this changes every row in the table."},
      {"UPDATE t SET a = (SELECT b FROM u WHERE u.id = t.id)", kHigh,
       "No WHERE clause, so this changes every row in the table."},
      {"DELETE FROM t WHERE id = 1", kMutation, "Data mutation detected."},
      {"DELETE FROM t", kHigh, "No WHERE clause, so this deletes every row in the table."},
      {"INSERT INTO t VALUES (1)", kMutation, "Data mutation detected."},
      {"REPLACE INTO t VALUES (1)", kMutation, "Data mutation detected."},
      {"BEGIN IMMEDIATE", kHigh, "Starts or ends a transaction by hand."},
      {"ATTACH 'other.db' AS o", kHigh, "Opens or closes another database file on this connection."},
      {"VACUUM", kHigh, "Rewrites the whole database file."},
      {"ANALYZE", kHigh, "Rebuilds indexes or query statistics."},
      {"PRAGMA user_version", kRead, kReadReason},
      {"PRAGMA main.table_info(t)", kRead, kReadReason},
      {"PRAGMA integrity_check(10)", kRead, kReadReason},
      {"PRAGMA user_version = 2", kHigh, kSetting},
      {"PRAGMA page_size(4096)", kHigh, kSetting},
      {"PRAGMA journal_mode", kHigh, kSetting},
      {"PRAGMA user_version -- x = 1", kHigh, kSetting},
      {"PRAGMA", kHigh, kSetting},
      {"(1);", kHigh, kCouldNotProve},
      {"DROP TABLE t", kHigh, "Removes the table and every row in it."},
      {"CREATE TABLE t (a INTEGER REFERENCES p ON DELETE CASCADE)", kMutation,
       "Creates a new object; nothing that exists changes."},
  }, [](std::string_view sql) { return split_sqlite_statements(sql); });
}

}  // namespace
}  // namespace ondrel::sql_text
