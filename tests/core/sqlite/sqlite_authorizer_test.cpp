// The editor's authorizer as the only guard between typed SQL and the user's file: the policy's
// decisions as a table, then every way of writing or reaching outside the file tried on real
// editor connections, locked and unlocked, with the file compared before and after.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/sqlite/sqlite_authorizer_policy.hpp"
#include "core/sqlite/sqlite_editor_connection.hpp"
#include "core/sqlite/sqlite_hooks.hpp"
#include "core/sqlite/sqlite_locked_refusal.hpp"
#include "core/sqlite/sqlite_test_files.hpp"
#include "support/temp_folder.hpp"

namespace ondrel::sqlite {
namespace {

using testing::file_bytes;
using testing::make_database;
using testing::prepare_code;
using testing::prepare_message;
using testing::run_code;

constexpr AuthorizerAnswer allow = AuthorizerAnswer::allow;
constexpr AuthorizerAnswer deny = AuthorizerAnswer::deny;

TEST(SqliteEditorAuthorizer, DecidesEachActionByItsCodeAndLockFlag) {
  struct Case {
    const char* label;
    SqliteAction action;
    AuthorizerAnswer unlocked;
    AuthorizerAnswer locked;
  };
  const std::vector<Case> cases = {
      {"read", {SQLITE_READ, "t", "a"}, allow, allow},
      {"select", {SQLITE_SELECT}, allow, allow},
      {"recursive", {SQLITE_RECURSIVE}, allow, allow},
      {"insert", {SQLITE_INSERT, "t"}, allow, deny},
      {"update", {SQLITE_UPDATE, "t", "a"}, allow, deny},
      {"delete", {SQLITE_DELETE, "t"}, allow, deny},
      {"create table", {SQLITE_CREATE_TABLE, "t"}, allow, deny},
      {"create temp trigger", {SQLITE_CREATE_TEMP_TRIGGER, "g", "t"}, allow, deny},
      {"transaction", {SQLITE_TRANSACTION, "BEGIN"}, allow, deny},
      {"savepoint", {SQLITE_SAVEPOINT, "BEGIN", "s"}, allow, deny},
      {"alter", {SQLITE_ALTER_TABLE, "main", "t"}, allow, deny},
      {"reindex", {SQLITE_REINDEX, "i"}, allow, deny},
      {"analyze", {SQLITE_ANALYZE, "t"}, allow, deny},
      {"create vtable", {SQLITE_CREATE_VTABLE, "v", "fts5"}, allow, deny},
      {"drop vtable", {SQLITE_DROP_VTABLE, "v", "fts5"}, allow, deny},
      {"attach", {SQLITE_ATTACH, "/tmp/other.db"}, deny, deny},
      {"detach", {SQLITE_DETACH, "other"}, deny, deny},
      {"code 0", {0}, deny, deny},
      {"unknown code", {99}, deny, deny},
      {"table_info(t)", {SQLITE_PRAGMA, "table_info", "t"}, allow, allow},
      {"quick_check", {SQLITE_PRAGMA, "quick_check"}, allow, allow},
      {"integrity_check(5)", {SQLITE_PRAGMA, "integrity_check", "5"}, allow, allow},
      {"TABLE_LIST in capitals", {SQLITE_PRAGMA, "TABLE_LIST"}, allow, allow},
      {"user_version", {SQLITE_PRAGMA, "user_version"}, allow, allow},
      {"user_version = 3", {SQLITE_PRAGMA, "user_version", "3"}, deny, deny},
      {"page_size = 512", {SQLITE_PRAGMA, "page_size", "512"}, deny, deny},
      {"journal_mode", {SQLITE_PRAGMA, "journal_mode"}, deny, deny},
      {"journal_mode = wal", {SQLITE_PRAGMA, "journal_mode", "wal"}, deny, deny},
      {"writable_schema = on", {SQLITE_PRAGMA, "writable_schema", "on"}, deny, deny},
      {"query_only = off", {SQLITE_PRAGMA, "query_only", "off"}, deny, deny},
      {"key", {SQLITE_PRAGMA, "key", "secret"}, deny, deny},
      {"foreign_keys", {SQLITE_PRAGMA, "foreign_keys"}, allow, allow},
      {"foreign_keys = off", {SQLITE_PRAGMA, "foreign_keys", "off"}, allow, deny},
      {"defer_foreign_keys = on", {SQLITE_PRAGMA, "defer_foreign_keys", "on"}, allow, deny},
      {"empty pragma name", {SQLITE_PRAGMA, ""}, deny, deny},
      {"pragma name not UTF-8", {SQLITE_PRAGMA, "table_info\xff"}, deny, deny},
      {"upper()", {SQLITE_FUNCTION, nullptr, "upper"}, allow, allow},
      {"load_extension()", {SQLITE_FUNCTION, nullptr, "load_extension"}, deny, deny},
      {"LOAD_EXTENSION() in capitals", {SQLITE_FUNCTION, nullptr, "LOAD_EXTENSION"}, deny, deny},
      {"readfile()", {SQLITE_FUNCTION, nullptr, "readfile"}, deny, deny},
      {"writefile()", {SQLITE_FUNCTION, nullptr, "writefile"}, deny, deny},
      {"fts3_tokenizer()", {SQLITE_FUNCTION, nullptr, "fts3_tokenizer"}, deny, deny},
      {"sqlcipher_export()", {SQLITE_FUNCTION, nullptr, "SQLCipher_Export"}, deny, deny},
      // Only the shared list refuses these two; the editor's own list lets them through.
      {"edit()", {SQLITE_FUNCTION, nullptr, "edit"}, allow, allow},
      {"sqlite_dbpage()", {SQLITE_FUNCTION, nullptr, "sqlite_dbpage"}, allow, allow},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sqlite_editor_authorizer(c.action, false), c.unlocked) << c.label << " unlocked";
    EXPECT_EQ(sqlite_editor_authorizer(c.action, true), c.locked) << c.label << " locked";
  }
}

TEST(SqliteEditorAuthorizer, SharedFunctionListAddsEditAndDbpage) {
  for (const char* name : {"edit", "EDIT", "readfile", "writefile", "sqlite_dbpage", "load_extension",
                           "fts3_tokenizer", "sqlcipher_export"}) {
    EXPECT_TRUE(is_blocked_sqlite_function(name)) << name;
  }
  for (const char* name : {"", "upper", "edits", "load_extension2", "sqlite_dbpag"}) {
    EXPECT_FALSE(is_blocked_sqlite_function(name)) << name;
  }
}

// A file with a table, an index, a view and a trigger that writes into a log table.
class EditorConnectionGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    database_ = folder_.path() / "guarded.db";
    other_ = folder_.path() / "other.db";
    make_database(database_,
                  "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT);"
                  "CREATE TABLE log(entry TEXT);"
                  "CREATE INDEX t_name ON t(name);"
                  "CREATE VIEW v AS SELECT name FROM t;"
                  "CREATE TRIGGER t_logged AFTER INSERT ON t BEGIN INSERT INTO log VALUES (new.name); END;"
                  "INSERT INTO t(name) VALUES ('a'), ('b');");
    make_database(other_, "CREATE TABLE secret(x); INSERT INTO secret VALUES (42);");
  }

  SqliteConnection open_editor(bool locked) {
    auto connection = open_sqlite_editor_connection(database_.string(), locked);
    EXPECT_TRUE(connection.has_value());
    return connection ? std::move(*connection) : SqliteConnection();
  }

  test_support::TempFolder folder_;
  std::filesystem::path database_;
  std::filesystem::path other_;
};

TEST_F(EditorConnectionGuard, LockedConnectionRefusesEveryWriteFormAndTheFileStaysTheSame) {
  const auto before = file_bytes(database_);
  auto editor = open_editor(true);
  ASSERT_TRUE(editor);
  const std::vector<std::string> writes = {
      "INSERT INTO t(name) VALUES ('x')",
      "INSERT INTO v VALUES ('x')",
      "UPDATE t SET name = 'x'",
      "DELETE FROM t",
      "REPLACE INTO t(id, name) VALUES (1, 'x')",
      "INSERT INTO t(name) VALUES ('x') RETURNING id",
      "CREATE TABLE n(x)",
      "CREATE TEMP TABLE n(x)",
      "CREATE INDEX n ON t(id)",
      "CREATE VIEW n AS SELECT 1",
      "CREATE TRIGGER n AFTER DELETE ON t BEGIN DELETE FROM log; END",
      "CREATE TEMP TRIGGER n AFTER DELETE ON t BEGIN DELETE FROM log; END",
      "CREATE VIRTUAL TABLE n USING fts5(x)",
      "DROP TABLE t",
      "DROP VIEW v",
      "DROP INDEX t_name",
      "DROP TRIGGER t_logged",
      "ALTER TABLE t ADD COLUMN c",
      "ALTER TABLE t RENAME TO u",
      "REINDEX",
      "ANALYZE",
      "BEGIN",
      "BEGIN IMMEDIATE",
      "SAVEPOINT s",
      "PRAGMA user_version = 3",
      "PRAGMA journal_mode = WAL",
      "PRAGMA writable_schema = ON",
      "PRAGMA query_only = OFF",
      "PRAGMA foreign_keys = OFF",
      "PRAGMA schema_version = 99",
      "PRAGMA auto_vacuum = FULL",
  };
  for (const auto& sql : writes) {
    EXPECT_EQ(prepare_code(editor.get(), sql), SQLITE_AUTH) << sql;
  }
  EXPECT_EQ(file_bytes(database_), before);
}

TEST_F(EditorConnectionGuard, LockedConnectionStillReads) {
  auto editor = open_editor(true);
  ASSERT_TRUE(editor);
  for (const char* sql : {"SELECT * FROM t", "SELECT * FROM v", "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 5) SELECT n FROM c",
                          "EXPLAIN SELECT * FROM t", "EXPLAIN QUERY PLAN SELECT * FROM t", "PRAGMA table_info(t)",
                          "PRAGMA quick_check", "PRAGMA integrity_check(5)", "PRAGMA user_version", "PRAGMA foreign_keys",
                          "SELECT * FROM pragma_table_info('t')", "SELECT upper(name) FROM t"}) {
    EXPECT_EQ(run_code(editor.get(), sql), SQLITE_OK) << sql;
  }
}

TEST_F(EditorConnectionGuard, NeitherModeReachesAnotherFileOrLoadsCode) {
  const auto copy = folder_.path() / "copy.db";
  for (const bool locked : {true, false}) {
    auto editor = open_editor(locked);
    ASSERT_TRUE(editor);
    const std::string attach = "ATTACH '" + other_.string() + "' AS other";
    const std::string vacuum_into = "VACUUM INTO '" + copy.string() + "'";
    EXPECT_EQ(prepare_code(editor.get(), attach), SQLITE_AUTH) << locked;
    EXPECT_EQ(prepare_code(editor.get(), "DETACH other"), SQLITE_AUTH) << locked;
    // VACUUM attaches its output while it runs; the refused ATTACH stops it before a file is made.
    EXPECT_NE(run_code(editor.get(), vacuum_into), SQLITE_OK) << locked;
    EXPECT_FALSE(std::filesystem::exists(copy)) << locked;
    EXPECT_NE(run_code(editor.get(), "VACUUM"), SQLITE_OK) << locked;
    for (const char* sql : {"SELECT load_extension('/tmp/nothing')", "SELECT LOAD_EXTENSION('/tmp/nothing', 'entry')",
                            "SELECT sqlcipher_export('other')", "SELECT fts3_tokenizer('simple')",
                            "SELECT * FROM t WHERE load_extension(name) IS NULL"}) {
      // SQLite words a refused function as a plain compile error.
      EXPECT_TRUE(prepare_message(editor.get(), sql).starts_with("not authorized to use function")) << sql << " locked=" << locked;
    }
    // Functions of the command-line shell only: this library does not have them at all.
    for (const char* sql : {"SELECT writefile('/tmp/x', 'y')", "SELECT readfile('/etc/passwd')", "SELECT edit('x')"}) {
      EXPECT_NE(prepare_code(editor.get(), sql), SQLITE_OK) << sql;
    }
    // A pragma read through its table-valued form is asked for like the statement.
    EXPECT_NE(run_code(editor.get(), "SELECT * FROM pragma_journal_mode('wal')"), SQLITE_OK) << locked;
  }
  auto editor = open_editor(false);
  EXPECT_EQ(store::query_text(editor.get(), "PRAGMA journal_mode").has_value(), false);
}

TEST_F(EditorConnectionGuard, UnlockedConnectionWritesWithItsTriggersAndForeignKeys) {
  auto editor = open_editor(false);
  ASSERT_TRUE(editor);
  EXPECT_EQ(run_code(editor.get(), "INSERT INTO t(name) VALUES ('c')"), SQLITE_OK);
  EXPECT_EQ(store::query_text(editor.get(), "SELECT group_concat(entry) FROM log").value_or(""), "a,b,c");
  EXPECT_EQ(store::query_int(editor.get(), "PRAGMA foreign_keys").value_or(-1), 1);
  EXPECT_EQ(run_code(editor.get(), "PRAGMA foreign_keys = OFF"), SQLITE_OK);
  EXPECT_EQ(run_code(editor.get(), "BEGIN; "), SQLITE_OK);
  EXPECT_EQ(run_code(editor.get(), "CREATE TABLE n(x)"), SQLITE_OK);
  EXPECT_EQ(run_code(editor.get(), "COMMIT"), SQLITE_OK);
}

TEST_F(EditorConnectionGuard, LockedConnectionIsReadOnlyEvenWithoutTheAuthorizer) {
  auto editor = open_editor(true);
  ASSERT_TRUE(editor);
  EXPECT_EQ(sqlite3_db_readonly(editor.get(), "main"), 1);
  // Take the authorizer away: the read-only open and query_only still refuse the write.
  ASSERT_EQ(sqlite3_set_authorizer(editor.get(), nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(store::query_int(editor.get(), "PRAGMA query_only").value_or(-1), 1);
  EXPECT_NE(run_code(editor.get(), "INSERT INTO t(name) VALUES ('x')"), SQLITE_OK);
  EXPECT_NE(run_code(editor.get(), "CREATE TEMP TABLE scratch(x)"), SQLITE_OK);
  EXPECT_EQ(store::query_int(editor.get(), "SELECT count(*) FROM log").value_or(-1), 2);
}

TEST_F(EditorConnectionGuard, WriteCaptureRecordsDirectWritesOnce) {
  auto connection = open_sqlite_file(database_, SqliteOpenMode::writer);
  ASSERT_TRUE(connection.has_value());
  auto capture = std::make_shared<SqliteWriteCapture>();
  ASSERT_TRUE(install_write_capture_authorizer(connection->get(), capture).has_value());

  // Inactive: everything goes, nothing is recorded.
  EXPECT_EQ(run_code(connection->get(), "CREATE TABLE scratch(x)"), SQLITE_OK);
  EXPECT_EQ(run_code(connection->get(), "INSERT INTO scratch VALUES (1)"), SQLITE_OK);
  EXPECT_TRUE(capture->tables().empty());

  capture->set_active(true);
  EXPECT_EQ(run_code(connection->get(), "INSERT INTO t(name) VALUES ('x')"), SQLITE_OK);
  EXPECT_EQ(run_code(connection->get(), "INSERT INTO t(name) VALUES ('y')"), SQLITE_OK);
  EXPECT_EQ(run_code(connection->get(), "UPDATE scratch SET x = 2"), SQLITE_OK);
  // The trigger's insert into log is not the caller's write.
  EXPECT_EQ(capture->tables(), (std::vector<std::string>{"t", "scratch"}));
  EXPECT_EQ(prepare_code(connection->get(), "CREATE TABLE more(x)"), SQLITE_AUTH);
  EXPECT_EQ(prepare_code(connection->get(), "BEGIN"), SQLITE_AUTH);
  EXPECT_EQ(prepare_code(connection->get(), "PRAGMA table_info(t)"), SQLITE_AUTH);
  EXPECT_EQ(prepare_code(connection->get(), "SELECT sqlite_version()"), SQLITE_OK);
  EXPECT_TRUE(prepare_message(connection->get(), "SELECT load_extension('x')").starts_with("not authorized"));
}

TEST(SqliteWriteCapturePolicy, FunctionsFollowTheSharedListAndHigherCodesAreRefused) {
  SqliteWriteCapture capture;
  capture.set_active(true);
  EXPECT_EQ(sqlite_write_capture_policy({SQLITE_FUNCTION, nullptr, "edit"}, nullptr, capture), deny);
  EXPECT_EQ(sqlite_write_capture_policy({SQLITE_FUNCTION, nullptr, "Sqlite_DbPage"}, nullptr, capture), deny);
  EXPECT_EQ(sqlite_write_capture_policy({SQLITE_FUNCTION, nullptr, "upper"}, nullptr, capture), allow);
  EXPECT_EQ(sqlite_write_capture_policy({34}, nullptr, capture), deny);
  EXPECT_EQ(sqlite_write_capture_policy({0}, nullptr, capture), deny);
  EXPECT_EQ(sqlite_write_capture_policy({SQLITE_INSERT, "t"}, "a_trigger", capture), allow);
  EXPECT_TRUE(capture.tables().empty());
  capture.set_active(false);
  EXPECT_EQ(sqlite_write_capture_policy({SQLITE_ATTACH, "x"}, nullptr, capture), allow);
}

TEST_F(EditorConnectionGuard, ALockedRefusalIsCalledLockedOnlyForStatementsThatMerelyWrite) {
  const auto before = file_bytes(database_);
  auto editor = open_editor(true);
  ASSERT_TRUE(editor);
  struct Case {
    const char* sql;
    bool only_writes;
  };
  const std::vector<Case> cases = {
      {"INSERT INTO t(name) VALUES ('x')", true},
      {"DELETE FROM t;  -- and a comment", true},
      {"BEGIN", true},
      {"ATTACH 'other.db' AS o", false},
      {"PRAGMA journal_mode = DELETE", false},
      {"SELECT sqlcipher_export('x')", false},
      {"INSERT INTO t(name) SELECT sqlcipher_export('x')", false},
      {"INSERT INTO t(name) VALUES ('x'); SELECT 1", false},
  };
  for (const auto& c : cases) {
    // (A refused function is a plain compile error rather than SQLITE_AUTH.)
    ASSERT_NE(prepare_code(editor.get(), c.sql), SQLITE_OK) << c.sql;
    EXPECT_EQ(prepares_when_unlocked(editor.get(), c.sql), c.only_writes) << c.sql;
    // The locked policy is back: the statement is refused again.
    EXPECT_NE(prepare_code(editor.get(), c.sql), SQLITE_OK) << c.sql;
  }
  EXPECT_EQ(file_bytes(database_), before);
}

}  // namespace
}  // namespace ondrel::sqlite
