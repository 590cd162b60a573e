// The keyword rules every engine asks first, one table over the statement kinds and dialects.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/sql_text/keyword_risk.hpp"
#include "split_expectations.hpp"

namespace ondrel::sql_text {
namespace {

using testing::words;

constexpr auto P = SqlDialect::Postgres;
constexpr auto M = SqlDialect::MySql;
constexpr auto L = SqlDialect::Sqlite;
constexpr auto S = SqlDialect::SqlServer;
constexpr auto kHigh = StatementSafety::HighRisk;
constexpr auto kMutation = StatementSafety::Mutation;

constexpr const char* kNewObject = "Creates a new object; nothing that exists changes.";
constexpr const char* kUnproven = "Ondrel could not prove this statement only adds new objects.";
constexpr const char* kOnline =
    "Blocks writes to the table until the index is built. WITH (ONLINE = ON) does not, on editions that support it.";

struct Case {
  const char* words;
  SqlDialect dialect;
  StatementSafety safety;
  const char* reason;
};

TEST(KeywordRisk, DecidesByLeadingKeywords) {
  const Case cases[] = {
      {"DROP TABLE T CASCADE", P, kHigh,
       "Removes the table and every row in it. CASCADE also removes everything that depends on it."},
      {"DROP TABLE T CASCADE", S, kHigh, "Removes the table and every row in it."},
      {"DROP SCHEMA S CASCADE", P, kHigh, "Removes the schema and everything in it."},
      {"DROP SCHEMA S", M, kHigh, "Removes the schema and everything in it."},
      {"DROP SCHEMA S", P, kHigh, "Removes the schema."},
      {"DROP", P, kHigh, "Removes a database object."},
      {"DROP MATERIALIZED VIEW V", P, kHigh, "Removes the view; queries that use it stop working."},
      {"DROP TEMPORARY TABLE T", M, kHigh, "Removes the table and every row in it."},
      {"DROP FOREIGN TABLE F CASCADE", P, kHigh,
       "Removes the table and every row in it. CASCADE also removes everything that depends on it."},
      {"DROP INDEX I", L, kHigh, "Removes the index; queries that use it may slow down."},
      {"DROP TRIGGER T", S, kHigh, "Removes the trigger, so later writes stop running it."},
      {"DROP DATABASE D", M, kHigh, "Removes the database and everything in it."},
      {"DROP USER U", M, kHigh, "Removes a user or role."},
      {"DROP EXTENSION E CASCADE", P, kHigh, "Removes a database object. CASCADE also removes everything that depends on it."},
      {"ALTER TABLE T RENAME COLUMN A TO B DROP C", P, kHigh,
       "Removes part of the table, such as a column and the data in it."},
      {"ALTER TABLE T RENAME TO U", P, kHigh, "Renames part of the table; queries that use the old name stop working."},
      {"ALTER TABLE T ALTER COLUMN A TYPE BIGINT", P, kHigh,
       "Changes a column's definition, which can rewrite the table and fail on existing rows."},
      {"ALTER TABLE T MODIFY A INT", M, kHigh,
       "Changes a column's definition, which can rewrite the table and fail on existing rows."},
      {"ALTER FOREIGN TABLE F ADD COLUMN C INT", P, kHigh, "Changes the table's structure and locks it while it runs."},
      {"ALTER MATERIALIZED VIEW V OWNER TO R", P, kHigh, "Changes an existing view."},
      {"ALTER PROCEDURE P", S, kHigh, "Changes an existing procedure."},
      {"ALTER ROLE R WITH LOGIN", P, kHigh, "Changes a user's or role's access."},
      {"ALTER SYSTEM SET WORK_MEM = 1", P, kHigh, "Changes the server's configuration."},
      {"ALTER EXTENSION E UPDATE", P, kHigh, "Changes an existing database object."},
      {"ALTER", P, kHigh, "Changes an existing database object."},
      {"GRANT SELECT ON T TO R", M, kHigh, "Changes who can read or change data."},
      {"REVOKE ALL ON T FROM R", S, kHigh, "Changes who can read or change data."},
      {"RENAME TABLE A TO B", M, kHigh, "Renames a table; queries that use the old name stop working."},
      {"COMMENT ON TABLE T IS", P, kMutation, "Changes an object's comment."},
      {"TRUNCATE T CASCADE", P, kHigh, "Deletes every row in the table. CASCADE also empties the tables that reference it."},
      {"TRUNCATE TABLE T CASCADE", M, kHigh, "Deletes every row in the table."},
      {"CREATE TABLE T ID INT REFERENCES P ON DELETE CASCADE ON UPDATE CASCADE", P, kMutation, kNewObject},
      {"CREATE TABLE T AS SELECT A FROM U FOR UPDATE", P, kHigh, kUnproven},
      {"CREATE TEMP TABLE T A INT ON COMMIT DROP", P, kMutation, kNewObject},
      {"CREATE TABLE T A INT ON CONFLICT REPLACE", L, kMutation, kNewObject},
      {"CREATE TABLE T AS SELECT SIDE_EFFECT", M, kHigh, kUnproven},
      {"CREATE UNIQUE INDEX CONCURRENTLY I ON T A", P, kMutation, kNewObject},
      {"CREATE INDEX I ON T A", P, kHigh,
       "Blocks writes to the table until the index is built. CREATE INDEX CONCURRENTLY does not."},
      {"CREATE INDEX I ON T A", S, kHigh, kOnline},
      {"CREATE INDEX I ON T A WITH ONLINE = ON", S, kMutation, kNewObject},
      {"CREATE INDEX I ON T A", M, kMutation, kNewObject},
      {"CREATE UNIQUE INDEX I ON T A", L, kMutation, kNewObject},
      {"CREATE NONCLUSTERED INDEX I ON T A WITH ONLINE = ON", S, kMutation, kNewObject},
      {"CREATE CLUSTERED INDEX I ON T A", S, kHigh, kOnline},
      {"CREATE CLUSTERED INDEX I ON T A", P, kHigh, kUnproven},
      {"CREATE FUNCTION F RETURNS INT", P, kHigh, kUnproven},
      {"CREATE FUNCTION F RETURNS INT", S, kMutation, kNewObject},
      {"CREATE PROC P AS SELECT 1", S, kMutation, kNewObject},
      {"CREATE OR REPLACE VIEW V AS SELECT 1", P, kHigh,
       "OR REPLACE overwrites the existing definition, and everything that uses it sees the new one."},
      {"CREATE OR ALTER PROCEDURE P AS SELECT 1", S, kHigh,
       "OR ALTER overwrites the existing definition, and everything that uses it sees the new one."},
      {"CREATE TRIGGER T AFTER INSERT ON U", L, kHigh, "Runs automatically on later changes, so it changes what those writes do."},
      {"CREATE RULE R AS ON INSERT TO T DO INSTEAD NOTHING", P, kHigh,
       "Runs automatically on later changes, so it changes what those writes do."},
      {"CREATE ROLE R", P, kHigh, "Changes who can read or change data."},
      {"CREATE POLICY P ON T FOR SELECT", P, kHigh, "Changes which rows each role can see or change."},
      {"CREATE TABLE C PARTITION OF P FOR VALUES IN 1", P, kHigh,
       "Attaches the new table to an existing one, so queries on that table change."},
      {"CREATE TABLE C INHERITS P", P, kHigh, "Attaches the new table to an existing one, so queries on that table change."},
      {"CREATE TABLE C PARTITION OF P", M, kMutation, kNewObject},
      {"CREATE VIEW V AS SELECT A FROM T", S, kMutation, kNewObject},
      {"CREATE MATERIALIZED VIEW V AS SELECT 1", P, kMutation, kNewObject},
      {"CREATE SCHEMA S", P, kMutation, kNewObject},
      {"CREATE EXTENSION E", P, kHigh, kUnproven},
      {"CREATE TEMPORARY", M, kHigh, kUnproven},
      {"CREATE", P, kHigh, kUnproven},
  };
  for (const Case& c : cases) {
    const auto list = words(c.words);
    const std::optional<StatementVerdict> verdict = classify_statement_risk(list, c.dialect);
    ASSERT_TRUE(verdict.has_value()) << c.words;
    EXPECT_EQ(verdict->safety, c.safety) << c.words << " dialect " << static_cast<int>(c.dialect);
    EXPECT_EQ(verdict->reason, c.reason) << c.words << " dialect " << static_cast<int>(c.dialect);
  }
}

TEST(KeywordRisk, LeavesOtherStatementsToTheEngine) {
  const std::pair<const char*, SqlDialect> cases[] = {
      {"", P}, {"SELECT 1", P}, {"INSERT INTO T", M}, {"UPDATE T SET A", S}, {"COMMENT ON TABLE T IS", S},
      {"COMMENT ON TABLE T IS", M}, {"COMMENT ON TABLE T IS", L}, {"DENY SELECT ON T TO R", S}, {"drop table t", P},
  };
  for (const auto& [text, dialect] : cases) {
    EXPECT_FALSE(classify_statement_risk(words(text), dialect).has_value()) << text;
  }
}

TEST(KeywordRisk, AttachedTablesAndTopLevelWhere) {
  EXPECT_TRUE(declares_attached_table(words("TABLE C PARTITION OF P")));
  EXPECT_TRUE(declares_attached_table(words("TABLE C INHERITS P")));
  EXPECT_FALSE(declares_attached_table(words("TABLE C PARTITION BY RANGE A")));
  EXPECT_FALSE(declares_attached_table(words("TABLE OF PARTITION")));

  std::vector<StatementWord> nested = words("UPDATE T SET A WHERE");
  nested.back().depth = 1;
  EXPECT_FALSE(next_where_keyword(nested));
  nested.back().depth = 0;
  EXPECT_TRUE(next_where_keyword(nested));
  EXPECT_FALSE(next_where_keyword(words("UPDATE T SET WHEREVER")));
}

}  // namespace
}  // namespace ondrel::sql_text
