// PostgreSQL text cut by libpg_query's parser, or its scanner when the text does not parse, and
// each statement's verdict.

#include <gtest/gtest.h>

#include <string>

#include "core/sql_text/postgres_classify.hpp"
#include "core/sql_text/postgres_split.hpp"
#include "split_expectations.hpp"

namespace ondrel::sql_text {
namespace {

using testing::expect_failure;
using testing::expect_pieces;
using testing::kChooseComplete;
using testing::Piece;
using testing::SplitCase;
using testing::VerdictCase;

TEST(PostgresSplit, CutsStatementsAndCountsOffsetsInUtf16) {
  const SplitCase cases[] = {
      {"SELECT 1; SELECT 2", {{"SELECT 1", 0, 8}, {" SELECT 2", 10, 18}}},
      {"SELECT 1;", {{"SELECT 1", 0, 8}}},
      // A comment before a statement stays in its sql; the start offset is at its first keyword.
      {"-- lead\n/* block */ SELECT 1", {{"-- lead\n/* block */ SELECT 1", 20, 28}}},
      {"  SELECT 1 ;; /* x */ SELECT 2;  \n", {{"  SELECT 1 ", 2, 11}, {" /* x */ SELECT 2", 22, 30}}},
      // Block comments nest: the statement starts after the outer "*/".
      {"/* a /* b */ c */ SELECT 1", {{"/* a /* b */ c */ SELECT 1", 18, 26}}},
      {"DO $body$ BEGIN PERFORM 1; END $body$; SELECT $q$a;b$q$",
       {{"DO $body$ BEGIN PERFORM 1; END $body$", 0, 37}, {" SELECT $q$a;b$q$", 39, 55}}},
      {"CREATE FUNCTION f() RETURNS int AS $fn$ SELECT 1; $$;$$ $fn$ LANGUAGE sql; SELECT 2",
       {{"CREATE FUNCTION f() RETURNS int AS $fn$ SELECT 1; $$;$$ $fn$ LANGUAGE sql", 0, 73}, {" SELECT 2", 75, 83}}},
      {"SELECT E'it\\'s; here'; SELECT 'a''b;c'", {{"SELECT E'it\\'s; here'", 0, 21}, {" SELECT 'a''b;c'", 23, 38}}},
      {"SELECT \"a;b\" FROM t; SELECT 2", {{"SELECT \"a;b\" FROM t", 0, 19}, {" SELECT 2", 21, 29}}},
      {"CREATE RULE r AS ON INSERT TO t DO ALSO (SELECT 1; SELECT 2); SELECT 3",
       {{"CREATE RULE r AS ON INSERT TO t DO ALSO (SELECT 1; SELECT 2)", 0, 60}, {" SELECT 3", 62, 70}}},
      // An emoji counts two UTF-16 units, an accented letter one, whatever their bytes.
      {"SELECT '\xF0\x9F\x98\x80'; SELECT 2", {{"SELECT '\xF0\x9F\x98\x80'", 0, 11}, {" SELECT 2", 13, 21}}},
      {"SELECT '\xC3\xA9'; SELECT 2", {{"SELECT '\xC3\xA9'", 0, 10}, {" SELECT 2", 12, 20}}},
      // A syntax error: the scanner cuts at top-level semicolons, never inside parentheses.
      {"SELECT 1; SELEC 2; SELECT f(1;2)", {{"SELECT 1", 0, 8}, {" SELEC 2", 10, 17}, {" SELECT f(1;2)", 19, 32}}},
      {"SELEC 1; ;  -- tail", {{"SELEC 1", 0, 7}}},
      {"SELECT (1;\n/* ; */ SELECT 2", {{"SELECT (1;\n/* ; */ SELECT 2", 0, 27}}},
  };
  for (const SplitCase& c : cases) expect_pieces(split_postgres_statements(c.text), c.pieces, c.text);
}

TEST(PostgresSplit, RefusesTextWithoutAReadableStatement) {
  const struct {
    std::string text;
    ErrorCode code;
    std::string message;
  } cases[] = {
      {"", ErrorCode::sql_invalid_scope, std::string(kChooseComplete)},
      {"  -- only a comment\n/* and another */ ", ErrorCode::sql_invalid_scope, std::string(kChooseComplete)},
      {" ; ;;\n ;", ErrorCode::sql_invalid_scope, std::string(kChooseComplete)},
      {"SELECT 'abc", ErrorCode::sql_statement_invalid, "Unterminated quoted string at or near \"'abc\"."},
      {"SELECT 1; SELECT $$abc", ErrorCode::sql_statement_invalid,
       "Unterminated dollar-quoted string at or near \"$$abc\"."},
      {"SELECT 1; /* open", ErrorCode::sql_statement_invalid, "Unterminated /* comment at or near \"/* open\"."},
      {"SELECT 1e", ErrorCode::sql_statement_invalid, "Trailing junk after numeric literal at or near \"1e\"."},
      {std::string("SELECT 1;\0 SELECT 2", 19), ErrorCode::sql_statement_invalid,
       "The SQL contains a NUL character (\\0), which PostgreSQL cannot read. Remove it and run again."},
  };
  for (const auto& c : cases) expect_failure(split_postgres_statements(c.text), c.code, c.message, c.text);
}

TEST(PostgresSplit, SkipsSpaceAndComments) {
  EXPECT_EQ(skip_space_and_comments("  \t\n SELECT"), 5u);
  EXPECT_EQ(skip_space_and_comments("\xC2\xA0\xE3\x80\x80x"), 5u);  // no-break space, ideographic space
  EXPECT_EQ(skip_space_and_comments("-- a\n-- b\nx"), 10u);
  EXPECT_EQ(skip_space_and_comments("/* /* */ */x"), 11u);
  EXPECT_FALSE(skip_space_and_comments("-- no line feed").has_value());
  EXPECT_FALSE(skip_space_and_comments("/* unclosed").has_value());
  EXPECT_FALSE(skip_space_and_comments("").has_value());
}

constexpr auto kRead = StatementSafety::ReadOnly;
constexpr auto kHigh = StatementSafety::HighRisk;
constexpr auto kMutation = StatementSafety::Mutation;
constexpr const char* kReadReason = "Read-only statement detected.";
constexpr const char* kNotProven = "Ondrel could not prove this statement is read-only.";

std::string calls(const char* name) {
  return std::string("Calls ") + name +
         ", which acts on the server outside this statement's transaction, so a read-only session does not stop it.";
}

TEST(PostgresClassify, GivesEachStatementItsVerdict) {
  const VerdictCase cases[] = {
      {"SELECT 1", kRead, kReadReason},
      {"((SELECT 1))", kRead, kReadReason},
      {"TABLE orders", kRead, kReadReason},
      {"VALUES (1), (2)", kRead, kReadReason},
      {"SHOW work_mem", kRead, kReadReason},
      {"WITH x AS (SELECT 1) SELECT * FROM x", kRead, kReadReason},
      {"EXPLAIN SELECT 1", kRead, kReadReason},
      {"UPDATE t SET a = 1", kHigh, "No WHERE clause, so this changes every row in the table."},
      {"UPDATE t SET a = (SELECT b FROM u WHERE u.id = t.id)", kHigh,
       "No WHERE clause, so this changes every row in the table."},
      {"update t set a = 1 where id = 2", kMutation, "Data mutation detected."},
      {"DELETE FROM t", kHigh, "No WHERE clause, so this deletes every row in the table."},
      {"DELETE FROM t USING (SELECT id FROM u WHERE u.x) s", kHigh,
       "No WHERE clause, so this deletes every row in the table."},
      {"DELETE FROM t WHERE id = $1", kMutation, "Data mutation detected."},
      {"INSERT INTO t VALUES (1)", kMutation, "Data mutation detected."},
      {"MERGE INTO t USING s ON t.id = s.id WHEN MATCHED THEN DELETE", kMutation, "Data mutation detected."},
      {"WITH d AS (DELETE FROM t RETURNING *) SELECT * FROM d", kHigh, "This WITH query changes data."},
      {"WITH RECURSIVE r AS (SELECT 1) UPDATE t SET a = 1 WHERE true", kHigh, "This WITH query changes data."},
      {"EXPLAIN ANALYZE SELECT 1", kHigh, "EXPLAIN ANALYZE runs the statement to measure it."},
      {"EXPLAIN (ANALYZE, BUFFERS) SELECT 1", kHigh, "EXPLAIN ANALYZE runs the statement to measure it."},
      {"SELECT * INTO new_orders FROM orders", kMutation, "SELECT … INTO creates a table from the query."},
      {"SELECT * FROM orders FOR UPDATE", kMutation, "Locks the rows it reads until the transaction ends."},
      {"SELECT * FROM orders FOR NO KEY UPDATE SKIP LOCKED", kMutation,
       "Locks the rows it reads until the transaction ends."},
      {"SELECT * FROM (SELECT 1 FOR UPDATE) s", kRead, kReadReason},
      {"COPY t TO '/tmp/t.csv'", kHigh, "COPY moves data between a table and a file or program on the server."},
      {"DO $$ BEGIN PERFORM 1; END $$", kHigh, "Runs procedural code whose effects Ondrel cannot check."},
      {"CALL refresh_all()", kHigh, "Runs a procedure whose effects Ondrel cannot check."},
      {"VACUUM FULL t", kHigh, "Rewrites table storage; VACUUM FULL locks the table while it runs."},
      {"LISTEN jobs", kHigh, kNotProven},
      {"SET search_path TO app", kHigh, kNotProven},
      {"DROPX", kHigh, kNotProven},
      {"DROP", kHigh, "Removes a database object."},
      {"DROP TABLE orders CASCADE", kHigh,
       "Removes the table and every row in it. CASCADE also removes everything that depends on it."},
      {"DROP TABLE \"CASCADE\"", kHigh, "Removes the table and every row in it."},
      {"TRUNCATE orders", kHigh, "Deletes every row in the table."},
      {"CREATE INDEX i ON t (a)", kHigh,
       "Blocks writes to the table until the index is built. CREATE INDEX CONCURRENTLY does not."},
      {"CREATE UNIQUE INDEX CONCURRENTLY i ON t (a)", kMutation, "Creates a new object; nothing that exists changes."},
      {"COMMENT ON TABLE t IS 'orders'", kMutation, "Changes an object's comment."},
      {"SELECT PG_NOTIFY('c', 'x')", kHigh, calls("pg_notify")},
      {"SELECT \"PG_NOTIFY\"('c', 'x')", kRead, kReadReason},
      {"SELECT pg_catalog.pg_reload_conf()", kHigh, calls("pg_reload_conf")},
      {"SELECT dblink_exec('dbname=x', 'DELETE FROM t')", kHigh, calls("dblink_exec")},
      {"SELECT pg_terminate_backend", kRead, kReadReason},
      {"SELECT http_get('https://example.com')", kHigh, calls("http_get")},
      {"SELECT lo_import('/etc/passwd')", kHigh, calls("lo_import")},
      {"SELECT \"lo_import\"('/etc/passwd')", kHigh, calls("lo_import")},
      {"SELECT \"LO_IMPORT\"('/etc/passwd')", kRead, kReadReason},
      {"SELECT pg_stat_reset_shared('bgwriter')", kHigh, calls("pg_stat_reset_shared")},
      {"SELECT query_to_xml('select pg_terminate_backend(1)', true, true, '')", kHigh,
       calls("pg_terminate_backend")},
      {"SELECT U&\"\\0064blink_exec\"('x')", kHigh, calls("dblink_exec")},
      {"SELECT count(*) FROM orders", kRead, kReadReason},
      {"EXPLAIN SELECT pg_reload_conf()", kRead, kReadReason},
  };
  for (const VerdictCase& c : cases) {
    const StatementVerdict verdict = classify_postgres_statement(c.sql);
    EXPECT_EQ(verdict.safety, c.safety) << c.sql;
    EXPECT_EQ(verdict.reason, c.reason) << c.sql;
  }
}

TEST(PostgresClassify, SplitStatementsCarryTheirVerdicts) {
  const auto split = split_postgres_statements("-- clean up\nDELETE FROM t;\nSELECT 1");
  ASSERT_TRUE(split.has_value());
  ASSERT_EQ(split->size(), 2u);
  EXPECT_EQ((*split)[0].safety, kHigh);
  EXPECT_EQ((*split)[0].reason, "No WHERE clause, so this deletes every row in the table.");
  EXPECT_EQ((*split)[1].safety, kRead);
}

// A nested comment hides a DROP after its inner "*/": read as PostgreSQL reads it, the statement
// is the DROP, not a SELECT.
TEST(PostgresClassify, NestedCommentCannotDisguiseAStatement) {
  const auto split = split_postgres_statements("/* /* */ SELECT 1 */ DROP TABLE orders");
  ASSERT_TRUE(split.has_value());
  ASSERT_EQ(split->size(), 1u);
  EXPECT_EQ((*split)[0].start_offset, 21u);
  EXPECT_EQ((*split)[0].safety, kHigh);
  EXPECT_EQ((*split)[0].reason, "Removes the table and every row in it.");
}

TEST(PostgresClassify, FindsServerActionCalls) {
  EXPECT_EQ(find_server_action_call("SELECT pg_cancel_backend(42)"), "pg_cancel_backend");
  EXPECT_EQ(find_server_action_call("SELECT \"pg_notify\"('c')"), "pg_notify");
  EXPECT_EQ(find_server_action_call("SELECT dblink('x')"), "dblink");
  EXPECT_EQ(find_server_action_call("SELECT dblin('x')"), std::nullopt);
  EXPECT_EQ(find_server_action_call("SELECT 'pg_notify(1)'"), std::nullopt);
  EXPECT_EQ(find_server_action_call("SELECT 'unterminated"), std::nullopt);
  EXPECT_EQ(find_guarded_function_call("SELECT dblink('x')"), "dblink");
  EXPECT_EQ(find_guarded_function_call("SELECT pg_xact_commit_timestamp_reset()"), "pg_xact_commit_timestamp_reset");
  EXPECT_EQ(find_guarded_function_call("SELEC broken("), std::nullopt);
  EXPECT_EQ(trim_start_space_and_open_paren(" ( (\n SELECT 1)"), "SELECT 1)");
}

}  // namespace
}  // namespace ondrel::sql_text
