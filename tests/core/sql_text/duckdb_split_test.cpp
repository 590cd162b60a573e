// DuckDB text read with DuckDB's lexical rules, the refusal classes, and the refusal every split
// ends with in this build.

#include <gtest/gtest.h>

#include <string>

#include "core/sql_text/duckdb_split.hpp"
#include "split_expectations.hpp"

namespace ondrel::sql_text {
namespace {

using testing::expect_failure;
using testing::expect_pieces;
using testing::kChooseComplete;
using testing::Piece;
using testing::SplitCase;

TEST(DuckdbSplit, CollectsStatementsWithDuckdbLexicalRules) {
  const SplitCase cases[] = {
      {"SELECT 1; SELECT 2", {{"SELECT 1", 0, 8}, {"SELECT 2", 10, 18}}},
      {"SELECT 1 -- a\rSELECT 2", {{"SELECT 1 -- a\rSELECT 2", 0, 22}}},
      {"/* a /* b; */ c; */ SELECT 1 /* trailing */ ;", {{"SELECT 1", 20, 28}}},
      {"SELECT [1;2], {'a': 3;}, (4;5); SELECT 2", {{"SELECT [1;2], {'a': 3;}, (4;5)", 0, 30}, {"SELECT 2", 32, 40}}},
      {"SELECT $tag$ a; b $tag$, $$;$$; SELECT 2", {{"SELECT $tag$ a; b $tag$, $$;$$", 0, 30}, {"SELECT 2", 32, 40}}},
      {"SELECT $1; SELECT 2", {{"SELECT $1", 0, 9}, {"SELECT 2", 11, 19}}},
      {"SELECT e'it\\'s;'; SELECT 'a''b;'", {{"SELECT e'it\\'s;'", 0, 16}, {"SELECT 'a''b;'", 18, 32}}},
      {"SELECT \"a;\"\"b\", `c;d`; SELECT 2", {{"SELECT \"a;\"\"b\", `c;d`", 0, 21}, {"SELECT 2", 23, 31}}},
      {"SELECT 'open; SELECT 2", {{"SELECT 'open; SELECT 2", 0, 22}}},
      {"SELECT 1 /* open; SELECT 2", {{"SELECT 1", 0, 8}}},
  };
  for (const SplitCase& c : cases) expect_pieces(collect_duckdb_statements(c.text), c.pieces, c.text);
}

TEST(DuckdbSplit, EverySplitIsRefusedInThisBuild) {
  expect_failure(split_duckdb_statements("SELECT 1; SELECT 2"), ErrorCode::sql_invalid_scope,
                 "DuckDB reads more statements in this SQL than Ondrel does (a comment that ends at a carriage return, "
                 "or a quote Ondrel reads differently), so Ondrel can't check what it would run. End each statement "
                 "with a semicolon on its own line and run again.",
                 "two statements");
  expect_failure(split_duckdb_statements(" -- only\n ; /* c */ ;"), ErrorCode::sql_invalid_scope, kChooseComplete, "none");
  expect_failure(split_duckdb_statements(std::string("SELECT '\0'", 10)), ErrorCode::sql_invalid_scope,
                 "The SQL contains a NUL character (U+0000), which this database cannot read in statement text. "
                 "Remove it and run again; it often comes from text pasted out of a binary file.",
                 "nul");
}

constexpr auto kRead = StatementSafety::ReadOnly;
constexpr auto kHigh = StatementSafety::HighRisk;
constexpr const char* kExtension =
    "Ondrel does not install or load DuckDB extensions. Parquet, CSV and JSON reading is built in.";
constexpr const char* kTransaction =
    "Each DuckDB statement commits on its own in Ondrel, so BEGIN, COMMIT and ROLLBACK are not available.";
constexpr const char* kSettings = "Ondrel keeps DuckDB's extension and file access settings fixed.";
constexpr const char* kExplainAnalyze = "EXPLAIN ANALYZE runs the statement to measure it.";
constexpr const char* kCouldNotProve = "Ondrel could not prove this statement is safe to run without review.";

TEST(DuckdbClassify, GivesEachStatementItsVerdict) {
  testing::expect_single_verdicts({
      {"INSTALL spatial", kHigh, kExtension},
      {"LOAD spatial", kHigh, kExtension},
      {"FORCE INSTALL spatial", kHigh, kExtension},
      {"EXPLAIN LOAD spatial", kHigh, kExtension},
      {"EXPLAIN ANALYZE EXPLAIN INSTALL x", kHigh, kExtension},
      {"PREPARE p AS LOAD spatial", kHigh, kExtension},
      {"UPDATE EXTENSIONS", kHigh, kExtension},
      {"SET custom_extension_repository = 'x'", kHigh, kSettings},
      {"SELECT extension FROM repository", kHigh, kExtension},
      {"BEGIN TRANSACTION", kHigh, kTransaction},
      {"START TRANSACTION", kHigh, kTransaction},
      {"EXPLAIN COMMIT", kHigh, kTransaction},
      {"SET enable_external_access = false", kHigh, kSettings},
      {"RESET allowed_paths", kHigh, kSettings},
      {"SET threads = 4", kHigh, "Changes a database setting."},
      {"EXPLAIN SELECT 1", kRead, "Read statement."},
      {"EXPLAIN (FORMAT json) SELECT 1", kRead, "Read statement."},
      {"EXPLAIN ANALYZE SELECT 1", kHigh, kExplainAnalyze},
      {"EXPLAIN (analyse) SELECT 1", kHigh, kExplainAnalyze},
      {"EXPLAIN", kHigh, kExplainAnalyze},
      {"EXPLAIN 'x'", kHigh, kExplainAnalyze},
      {"PRAGMA version", kRead, "Read statement."},
      {"PRAGMA table_info('t')", kRead, "Read statement."},
      {"PRAGMA threads = 4", kHigh, "Changes a database setting."},
      {"FROM t", kRead, "Read statement."},
      {"SELECT * FROM t WHERE a IN (DELETE FROM u RETURNING a)", kHigh, "This WITH query changes data."},
      {"SUMMARIZE t", kRead, "Read statement."},
      {"DESCRIBE (COPY t TO 'x')", kHigh, kCouldNotProve},
      {"INSERT INTO t VALUES (1)", StatementSafety::Mutation, "Data mutation detected."},
      {"UPDATE t SET a = 1", kHigh, "No WHERE clause, so this changes every row in the table."},
      {"DELETE FROM t WHERE a = 1", StatementSafety::Mutation, "Data mutation detected."},
      {"COPY t TO 'out.parquet'", kHigh, "Reads or writes files on this computer."},
      {"ATTACH 'x.db'", kHigh, "Opens, closes or switches databases on this connection."},
      {"CHECKPOINT", kHigh, "Rewrites storage or query statistics."},
      {"CALL pragma_version()", kHigh, "Runs a function whose effects Ondrel cannot check."},
      {"DROP TABLE t CASCADE", kHigh,
       "Removes the table and every row in it. CASCADE also removes everything that depends on it."},
      {"CREATE INDEX i ON t (a)", kHigh,
       "Blocks writes to the table until the index is built. CREATE INDEX CONCURRENTLY does not."},
      {"'string'", kHigh, kCouldNotProve},
  }, [](std::string_view sql) { return collect_duckdb_statements(sql); });
}

}  // namespace
}  // namespace ondrel::sql_text
