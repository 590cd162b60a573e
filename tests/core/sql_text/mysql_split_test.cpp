// MySQL and MariaDB text cut under the session's sql_mode and DELIMITER lines, the refusals, and
// each statement's verdict.

#include <gtest/gtest.h>

#include <string>

#include "core/sql_text/mysql_classify.hpp"
#include "core/sql_text/mysql_split.hpp"
#include "split_expectations.hpp"

namespace ondrel::sql_text {
namespace {

using testing::expect_failure;
using testing::expect_pieces;
using testing::kChooseComplete;
using testing::Piece;

constexpr std::string_view kExecutableComment =
    "The editor does not run executable comments (/*! … */ or /*M! … */): the server runs the SQL inside them "
    "depending on its version, so Ondrel cannot check it first. Remove the comment markers to run that SQL, or "
    "delete the comment.";
constexpr std::string_view kConnectionSettings =
    "The editor does not run SET NAMES, character set changes or RESET: they would change how Ondrel reads this "
    "connection. Reconnect to start a fresh session.";
constexpr std::string_view kWrap =
    "Wrap a stored program with a BEGIN … END body in DELIMITER $$ … $$ so its statements stay together.";
constexpr std::string_view kSqlMode =
    "Run a sql_mode change on its own or as the last statement: the statements after it are read with the new mode.";

struct ModeSplitCase {
  const char* text;
  const char* mode;
  std::vector<Piece> pieces;
};

TEST(MysqlSplit, CutsAtTheDelimiterUnderTheSessionMode) {
  const ModeSplitCase cases[] = {
      // White space and comments before the delimiter stay in the statement; the last keeps its tail.
      {"SELECT 1  ;SELECT 2 -- end", "", {{"SELECT 1  ", 0, 10}, {"SELECT 2 -- end", 11, 26}}},
      {"# lead\n-- lead\n/* lead */ SELECT 1;", "", {{"SELECT 1", 26, 34}}},
      // Backslash escapes, unless the mode turns them off; ANSI_QUOTES makes "..." a name.
      {"SELECT 'it\\'s;'; SELECT 2", "", {{"SELECT 'it\\'s;'", 0, 15}, {"SELECT 2", 17, 25}}},
      {"SELECT 'a\\'; SELECT 2", "NO_BACKSLASH_ESCAPES", {{"SELECT 'a\\'", 0, 11}, {"SELECT 2", 13, 21}}},
      {"SELECT \"a\\\"; SELECT 2", "REAL_AS_FLOAT,ANSI_QUOTES", {{"SELECT \"a\\\"", 0, 11}, {"SELECT 2", 13, 21}}},
      {"SELECT \"a\\\";\"; SELECT 2", "", {{"SELECT \"a\\\";\"", 0, 13}, {"SELECT 2", 15, 23}}},
      {"SELECT `a;b`, 'x''y;'; SELECT 2", "", {{"SELECT `a;b`, 'x''y;'", 0, 21}, {"SELECT 2", 23, 31}}},
      // Two hyphens make a comment only before a blank or control character.
      {"SELECT 1--2;\nSELECT 2", "", {{"SELECT 1--2", 0, 11}, {"SELECT 2", 13, 21}}},
      {"SELECT 1 -- ;\n; SELECT 2", "", {{"SELECT 1 -- ;\n", 0, 14}, {"SELECT 2", 16, 24}}},
      {"SELECT 1 #;\r; SELECT 2", "", {{"SELECT 1 #;\r", 0, 12}, {"SELECT 2", 14, 22}}},
      // DELIMITER lines: a stored program with its own delimiter stays one statement.
      {"DELIMITER $$\nCREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END$$\nDELIMITER ;\nCALL p();",
       "",
       {{"CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END", 13, 63}, {"CALL p()", 78, 86}}},
      {"delimiter //\r\nSELECT 1//SELECT 2//", "", {{"SELECT 1", 14, 22}, {"SELECT 2", 24, 32}}},
      {"SELECT '\xF0\x9F\x98\x80'; SELECT 2", "", {{"SELECT '\xF0\x9F\x98\x80'", 0, 11}, {"SELECT 2", 13, 21}}},
      {"SET sql_mode = 'ANSI_QUOTES'", "", {{"SET sql_mode = 'ANSI_QUOTES'", 0, 28}}},
      {"SELECT 1; SET SESSION sql_mode = ''", "", {{"SELECT 1", 0, 8}, {"SET SESSION sql_mode = ''", 10, 35}}},
      {"SELECT 1;;  ;", "ansi,oracle", {{"SELECT 1", 0, 8}}},
  };
  for (const ModeSplitCase& c : cases) expect_pieces(split_mysql_statements(c.text, c.mode), c.pieces, c.text);
}

TEST(MysqlSplit, RefusesWhatItCannotCheck) {
  const struct {
    const char* text;
    const char* mode;
    std::string_view message;
  } cases[] = {
      {"", "", kChooseComplete},
      {" ; -- nothing\n;", "", kChooseComplete},
      {"SELECT 1", "ANSI,ORACLE", kChooseComplete},
      {"SELECT 1", "MSSQL", kChooseComplete},
      {"SELECT 'open", "", kChooseComplete},
      {"SELECT 'a\\'", "", kChooseComplete},
      {"SELECT 1 /* open", "", kChooseComplete},
      {"SELECT (1;", "", kChooseComplete},
      {"SELECT 1)", "", kChooseComplete},
      {"SELECT (1", "", kChooseComplete},
      {"DELIMITER $ $\nSELECT 1", "", kChooseComplete},
      {"DELIMITER \\\\\nSELECT 1", "", kChooseComplete},
      {"SELECT /*!50000 1 */", "", kExecutableComment},
      {"SELECT 1; /*M!100100 SELECT 2 */", "", kExecutableComment},
      {"SET NAMES utf8mb4", "", kConnectionSettings},
      {"SET CHARACTER SET utf8", "", kConnectionSettings},
      {"SET character_set_client = latin1", "", kConnectionSettings},
      {"SET @@session.collation_connection = 'x'", "", kConnectionSettings},
      {"RESET QUERY CACHE", "", kConnectionSettings},
      {"DELIMITER\nSELECT 1", "", kConnectionSettings},
      {"CREATE PROCEDURE p() BEGIN SELECT 1; END", "", kWrap},
      {"BEGIN NOT ATOMIC SELECT 1; END", "", kWrap},
      {"SET sql_mode = ''; SELECT 1", "", kSqlMode},
  };
  for (const auto& c : cases) {
    expect_failure(split_mysql_statements(c.text, c.mode), ErrorCode::sql_invalid_scope, c.message, c.text);
  }
}

constexpr auto kRead = StatementSafety::ReadOnly;
constexpr auto kHigh = StatementSafety::HighRisk;
constexpr auto kMutation = StatementSafety::Mutation;
constexpr const char* kReadReason = "Read statement; the server also enforces the connection lock.";
constexpr const char* kNotRecognised = "Not a statement Ondrel recognises; the server checks it.";
constexpr const char* kWritesOrLocks = "Writes to a file or variable, or locks the rows it reads.";
constexpr const char* kSessionSetting = "Changes a session setting for this connection.";
constexpr const char* kSequence = "Moves a sequence, which no rollback undoes.";

TEST(MysqlClassify, GivesEachStatementItsVerdict) {
  testing::expect_single_verdicts({
      {"SELECT REPLACE(name, 'a', 'b') FROM t", kRead, kReadReason},
      {"SELECT INSERT('abc', 1, 1, 'x')", kRead, kReadReason},
      {"SELECT insert FROM t", kHigh, "This WITH query changes data."},
      {"WITH d AS (SELECT 1) DELETE FROM t", kHigh, "This WITH query changes data."},
      {"EXPLAIN ANALYZE SELECT 1", kHigh, "EXPLAIN ANALYZE runs the statement to measure it."},
      {"SELECT * FROM t FOR UPDATE", kHigh, kWritesOrLocks},
      {"SELECT * FROM t FOR SHARE", kHigh, kWritesOrLocks},
      {"SELECT * FROM t INTO OUTFILE '/tmp/x'", kHigh, kWritesOrLocks},
      {"SELECT @v := 1", kHigh, kWritesOrLocks},
      {"SELECT GET_LOCK('x', 1)", kHigh, "GET_LOCK takes a named lock that this session holds after the statement ends."},
      {"SELECT NEXTVAL(s)", kHigh, kSequence},
      {"SELECT NEXT VALUE FOR s", kHigh, kSequence},
      {"SHOW TABLES", kRead, kReadReason},
      {"DESCRIBE t", kRead, kReadReason},
      {"INSERT INTO t VALUES (1)", kMutation, "Data mutation detected."},
      {"REPLACE INTO t VALUES (1)", kMutation, "Data mutation detected."},
      {"UPDATE t SET a = 1", kHigh, "No WHERE clause, so this changes every row in the table."},
      {"UPDATE t SET a = (SELECT b FROM u WHERE u.id = t.id)", kHigh,
       "No WHERE clause, so this changes every row in the table."},
      {"DELETE FROM t WHERE id = 1", kMutation, "Data mutation detected."},
      {"DELETE FROM t", kHigh, "No WHERE clause, so this deletes every row in the table."},
      {"SET @a = 1, @b = 2", kRead, "Sets a user variable for this session only."},
      {"SET @a := (SELECT MAX(id) FROM t)", kRead, "Sets a user variable for this session only."},
      {"SET @a = 1, @b = (SELECT 1 FROM t LOCK IN SHARE MODE)", kHigh, kSessionSetting},
      {"SET @a = NEXTVAL(s)", kHigh, kSequence},
      {"SET @@session.x = 1", kHigh, kSessionSetting},
      {"SET autocommit = 0", kHigh, kSessionSetting},
      {"SET @a = 1, autocommit = 0", kHigh, kSessionSetting},
      {"CALL p()", kHigh, "Runs a stored procedure whose effects Ondrel cannot check."},
      {"PREPARE s FROM 'DELETE FROM t'", kHigh, "Runs dynamic SQL that Ondrel cannot check."},
      {"LOCK TABLES t WRITE", kHigh, "Locks or unlocks tables for this session."},
      {"START TRANSACTION", kHigh, "Starts or ends a transaction by hand."},
      {"XA COMMIT 'x'", kHigh, "Starts or ends a transaction by hand."},
      {"'just a string'", kRead, kNotRecognised},
      {"HANDLER t OPEN", kHigh, "Ondrel could not prove this statement is safe to run without review."},
      {"OPTIMIZE TABLE t", kHigh, "Ondrel could not prove this statement is safe to run without review."},
      {"frobnicate the DO", kHigh, "Ondrel could not prove this statement is safe to run without review."},
      {"frobnicate", kRead, kNotRecognised},
      {"DROP SCHEMA s", kHigh, "Removes the schema and everything in it."},
      {"CREATE INDEX i ON t (a)", kMutation, "Creates a new object; nothing that exists changes."},
      {"CREATE TABLE t2 AS SELECT @x := 1", kHigh, "Ondrel could not prove this statement only adds new objects."},
  }, [](std::string_view sql) { return split_mysql_statements(sql, ""); });
}

TEST(MysqlClassify, UserVariableAssignments) {
  EXPECT_TRUE(is_user_variable_assignment("  set @a = 1"));
  EXPECT_TRUE(is_user_variable_assignment("SET @a = 'x,@@y', @b = f(1, 2)"));
  EXPECT_TRUE(is_user_variable_assignment("SET @a = 'it\\'s, @@no'"));
  EXPECT_FALSE(is_user_variable_assignment("SET @@a = 1"));
  EXPECT_FALSE(is_user_variable_assignment("SET @a"));
  EXPECT_FALSE(is_user_variable_assignment("SET @a = 1, b = 2"));
  EXPECT_FALSE(is_user_variable_assignment("SELECT @a = 1"));
}

}  // namespace
}  // namespace ondrel::sql_text
