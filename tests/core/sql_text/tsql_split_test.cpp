// T-SQL scripts cut at GO lines and semicolons, and each statement's verdict.

#include <gtest/gtest.h>

#include <string>

#include "core/sql_text/tsql_classify.hpp"
#include "core/sql_text/tsql_split.hpp"
#include "split_expectations.hpp"

namespace ondrel::sql_text {
namespace {

using testing::expect_failure;
using testing::expect_pieces;
using testing::kChooseComplete;
using testing::Piece;
using testing::SplitCase;
using testing::words;

constexpr std::string_view kGoCount =
    "GO with a count repeats a batch in sqlcmd; Ondrel runs each batch once. Remove the count, or repeat the batch "
    "with a WHILE loop.";

TEST(TsqlSplit, CutsBatchesAndStatements) {
  const SplitCase cases[] = {
      {"SELECT 1\nGO\nSELECT 2", {{"SELECT 1", 0, 8}, {"SELECT 2", 12, 20}}},
      {"SELECT 1; SELECT 2", {{"SELECT 1", 0, 8}, {"SELECT 2", 10, 18}}},
      {"SELECT 1 -- trailing\n;\n/* c */ SELECT 2 ;", {{"SELECT 1", 0, 8}, {"SELECT 2", 31, 39}}},
      // GO lines: any case, blanks around, a line comment after, a count of one.
      {"SELECT 1\n  go  \nSELECT 2", {{"SELECT 1", 0, 8}, {"SELECT 2", 16, 24}}},
      {"SELECT 1\r\nGO\r\nSELECT 2", {{"SELECT 1", 0, 8}, {"SELECT 2", 14, 22}}},
      {"SELECT 1\nGO -- done\nSELECT 2", {{"SELECT 1", 0, 8}, {"SELECT 2", 20, 28}}},
      {"SELECT 1\nGO 1\nSELECT 2", {{"SELECT 1", 0, 8}, {"SELECT 2", 14, 22}}},
      {"SELECT 1\nGO 0001 -- once\nSELECT 2", {{"SELECT 1", 0, 8}, {"SELECT 2", 25, 33}}},
      // Not GO lines: GO directly followed by ";", a word or a block comment, GOTO, GO after text.
      {"SELECT 1\nGO;\nSELECT 2", {{"SELECT 1\nGO", 0, 11}, {"SELECT 2", 13, 21}}},
      {"SELECT 1\nGO x", {{"SELECT 1\nGO x", 0, 13}}},
      {"SELECT 1\nGO /* c */", {{"SELECT 1\nGO", 0, 11}}},
      {"GOTO done", {{"GOTO done", 0, 9}}},
      {"SELECT 1 GO", {{"SELECT 1 GO", 0, 11}}},
      {"/* x */ GO\nSELECT 1", {{"GO\nSELECT 1", 8, 19}}},
      // Strings, quoted and bracketed names keep their semicolons and GO lines.
      {"SELECT 'a;\nGO\nb'; SELECT 2", {{"SELECT 'a;\nGO\nb'", 0, 16}, {"SELECT 2", 18, 26}}},
      {"SELECT [a]]b;c] FROM t; SELECT \"x\"\"y;\"", {{"SELECT [a]]b;c] FROM t", 0, 22}, {"SELECT \"x\"\"y;\"", 24, 38}}},
      {"SELECT N'it''s;'; SELECT 2", {{"SELECT N'it''s;'", 0, 16}, {"SELECT 2", 18, 26}}},
      // Nested comments.
      {"/* a /* b */ c */ SELECT 1", {{"SELECT 1", 18, 26}}},
      // BEGIN … END and CASE … END blocks hold their semicolons.
      {"BEGIN TRY SELECT 1; END TRY BEGIN CATCH SELECT 2; END CATCH",
       {{"BEGIN TRY SELECT 1; END TRY BEGIN CATCH SELECT 2; END CATCH", 0, 59}}},
      {"BEGIN TRAN; UPDATE t SET a = 1 WHERE id = 1; COMMIT",
       {{"BEGIN TRAN", 0, 10}, {"UPDATE t SET a = 1 WHERE id = 1", 12, 43}, {"COMMIT", 45, 51}}},
      {"SELECT CASE WHEN a = 1 THEN 'x' END FROM t; SELECT 2",
       {{"SELECT CASE WHEN a = 1 THEN 'x' END FROM t", 0, 42}, {"SELECT 2", 44, 52}}},
      {"IF 1 = 1 BEGIN SELECT 1; SELECT 2; END; SELECT 3",
       {{"IF 1 = 1 BEGIN SELECT 1; SELECT 2; END", 0, 38}, {"SELECT 3", 40, 48}}},
      {"END CONVERSATION @h; SELECT 1", {{"END CONVERSATION @h; SELECT 1", 0, 29}}},
      // Variables and module definitions make the batch one unit; @@ functions do not.
      {"DECLARE @n int = 1; SELECT @n;\nGO\nSELECT 2", {{"DECLARE @n int = 1; SELECT @n", 0, 29}, {"SELECT 2", 34, 42}}},
      {"SELECT @@ROWCOUNT; SELECT 2", {{"SELECT @@ROWCOUNT", 0, 17}, {"SELECT 2", 19, 27}}},
      {"CREATE OR ALTER PROCEDURE p AS SELECT 1; SELECT 2;",
       {{"CREATE OR ALTER PROCEDURE p AS SELECT 1; SELECT 2", 0, 49}}},
      // Characters above U+FFFF count two units.
      {"SELECT '\xF0\x9F\x98\x80'; SELECT 2", {{"SELECT '\xF0\x9F\x98\x80'", 0, 11}, {"SELECT 2", 13, 21}}},
  };
  for (const SplitCase& c : cases) expect_pieces(split_sqlserver_batches(c.text), c.pieces, c.text);
}

TEST(TsqlSplit, RefusesUnfinishedTextAndRepeatedBatches) {
  const struct {
    const char* text;
    std::string_view message;
  } cases[] = {
      {"", kChooseComplete},
      {"GO\n-- only\n;\n  GO  \n/* c */", kChooseComplete},
      {"SELECT 'abc", kChooseComplete},
      {"SELECT [abc", kChooseComplete},
      {"SELECT \"abc", kChooseComplete},
      {"/* a /* b */ SELECT 1", kChooseComplete},
      {"SELECT (1", kChooseComplete},
      {"SELECT 1)", kChooseComplete},
      {"SELECT (1\nGO\n)", kChooseComplete},
      {"SELECT 1\nGO 2", kGoCount},
      {"SELECT 1\nGO 0", kGoCount},
      {"SELECT 1\nGO 10 -- ten times\nSELECT 2", kGoCount},
  };
  for (const auto& c : cases) expect_failure(split_sqlserver_batches(c.text), ErrorCode::sql_invalid_scope, c.message, c.text);
}

TEST(TsqlSplit, UnitTakesTheHighestVerdictOfItsStatements) {
  const auto split = split_sqlserver_batches("DECLARE @id int = 1;\nSELECT @id;\nDELETE FROM t;\nSELECT 2");
  ASSERT_TRUE(split.has_value());
  ASSERT_EQ(split->size(), 1u);
  EXPECT_EQ((*split)[0].safety, StatementSafety::HighRisk);
  EXPECT_EQ((*split)[0].reason, "No WHERE clause, so this deletes every row in the table.");

  const auto module = split_sqlserver_batches("CREATE PROCEDURE p AS SELECT 1; SELECT 2;");
  ASSERT_TRUE(module.has_value());
  ASSERT_EQ(module->size(), 1u);
  EXPECT_EQ((*module)[0].safety, StatementSafety::Mutation);
  EXPECT_EQ((*module)[0].reason, "Creates a new object; nothing that exists changes.");
}

constexpr auto kRead = StatementSafety::ReadOnly;
constexpr auto kHigh = StatementSafety::HighRisk;
constexpr auto kMutation = StatementSafety::Mutation;
constexpr const char* kReadReason = "Read statement; on a locked connection it also runs in a transaction that is rolled back.";
constexpr const char* kCouldNotProve = "Ondrel could not prove this statement is safe to run without review.";
constexpr const char* kServerCommand = "Runs a procedure, dynamic SQL or a server command whose effects Ondrel cannot check.";
constexpr const char* kManualTransaction = "Starts or ends a transaction by hand.";
constexpr const char* kSessionSetting = "Changes a session setting for this connection.";

TEST(TsqlClassify, GivesEachStatementItsVerdict) {
  testing::expect_single_verdicts({
      {"SELECT a FROM t", kRead, kReadReason},
      {"'just a string'", kHigh, kCouldNotProve},
      {"SELECT a FROM t EXEC p", kHigh, kServerCommand},
      {"EXEC p COMMIT", kHigh, kServerCommand},
      {"SELECT * FROM OPENROWSET('x', 'y', 'z')", kHigh, kServerCommand},
      {"BEGIN TRAN", kHigh, kManualTransaction},
      {"BEGIN TRANSACTION", kHigh, kManualTransaction},
      {"BEGIN DISTRIBUTED TRANSACTION", kHigh, kManualTransaction},
      {"BEGIN TRY SELECT 1; END TRY BEGIN CATCH SELECT 2; END CATCH", kRead, kReadReason},
      {"SET NOCOUNT ON", kHigh, kSessionSetting},
      {"SET", kHigh, kSessionSetting},
      {"SET @total = (SELECT COUNT(*) FROM t)", kRead, kReadReason},
      {"IF @a = 1 SET NOCOUNT ON", kHigh, kSessionSetting},
      {"IF @a = 1 SET", kHigh, kSessionSetting},
      {"UPDATE t SET a = 1", kHigh, "No WHERE clause, so this changes every row in the table."},
      {"UPDATE t SET a = (SELECT b FROM u WHERE u.id = t.id)", kHigh,
       "No WHERE clause, so this changes every row in the table."},
      {"UPDATE t SET a = 1 WHERE id = 2", kMutation, "Data mutation detected."},
      {"DELETE FROM t", kHigh, "No WHERE clause, so this deletes every row in the table."},
      {"DELETE FROM t WHERE id = 2", kMutation, "Data mutation detected."},
      {"INSERT INTO t VALUES (1)", kMutation, "Data mutation detected."},
      {"UPDATE t SET delete = 1 WHERE id = 2", kHigh, kCouldNotProve},
      {"UPDATE t SET [delete] = 1 WHERE id = 2", kMutation, "Data mutation detected."},
      {"MERGE t USING s ON t.id = s.id WHEN MATCHED THEN UPDATE SET a = s.a WHEN NOT MATCHED THEN INSERT (a) VALUES (s.a);",
       kMutation, "Data mutation detected."},
      {"MERGE t USING s ON 1 = 1 WHEN MATCHED THEN UPDATE SET rename = 1", kHigh, kCouldNotProve},
      {"WITH x AS (SELECT 1 AS a) DELETE FROM t", kHigh, "This WITH query changes data."},
      {"SELECT a FROM t WITH (UPDLOCK)", kHigh, "Locks the rows it reads until the transaction ends."},
      {"SELECT a INTO new_t FROM t", kMutation, "SELECT … INTO creates a table from the query."},
      {"FETCH NEXT FROM c INTO @a", kRead, kReadReason},
      {"RAISERROR('x', 16, 1) WITH LOG", kHigh, "RAISERROR … WITH LOG writes to the server's error log."},
      {"RAISERROR('x', 16, 1)", kRead, kReadReason},
      {"SELECT NEXT VALUE FOR s", kMutation, "NEXT VALUE FOR takes a value from a sequence."},
      {"DENY SELECT ON t TO r", kHigh, kCouldNotProve},
      {"sp_who", kHigh, kCouldNotProve},
      {"TRUNCATE TABLE t", kHigh, "Deletes every row in the table."},
      {"WAITFOR DELAY '00:00:01'", kRead, kReadReason},
  }, [](std::string_view sql) { return split_sqlserver_batches(sql); });
  EXPECT_EQ(classify_tsql_statement({}).reason, kCouldNotProve);
  EXPECT_EQ(classify_tsql_statement(words("BEGIN")).safety, kRead);
}

}  // namespace
}  // namespace ondrel::sql_text
