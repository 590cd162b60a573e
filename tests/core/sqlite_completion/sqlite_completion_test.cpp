// Completion lists read from real files on an editor connection: what is listed and what is left
// out, the order, the exact caps, a schema change in the middle, and what the read leaves behind.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sqlite/sqlite_editor_connection.hpp"
#include "core/sqlite/sqlite_hooks.hpp"
#include "core/sqlite_completion/sqlite_completion_load.hpp"
#include "core/sqlite/sqlite_test_files.hpp"
#include "support/temp_folder.hpp"

namespace ondrel::sqlite_completion {
namespace {

using sqlite::testing::make_database;
using sqlite::testing::prepare_code;

const auto kFarDeadline = [] { return Clock::now() + std::chrono::hours(1); };

std::vector<std::string> names(const std::vector<CompletionRelation>& relations) {
  std::vector<std::string> out;
  for (const auto& r : relations) out.push_back(r.schema_name + "." + r.name);
  return out;
}

class SqliteCompletion : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    path_ = folder_.path() / "c.db";
  }
  store::SqliteConnection editor(bool locked = false) {
    auto connection = sqlite::open_sqlite_editor_connection(path_.string(), locked);
    EXPECT_TRUE(connection.has_value());
    return connection ? std::move(*connection) : store::SqliteConnection();
  }
  test_support::TempFolder folder_;
  std::filesystem::path path_;
};

TEST_F(SqliteCompletion, ListsMainAndTempRelationsInByteOrderWithTheirVisibleColumns) {
  make_database(path_,
                "CREATE TABLE b(x);"
                "CREATE TABLE A(id INTEGER PRIMARY KEY, label TEXT NOT NULL, untyped, total REAL GENERATED ALWAYS AS (id * 2));"
                "CREATE TABLE Cee(y BLOB);"
                "CREATE VIEW \"O'Brien\" AS SELECT label AS z FROM A;"
                "CREATE TABLE s(id INTEGER PRIMARY KEY AUTOINCREMENT);"  // brings sqlite_sequence
                "CREATE INDEX b_x ON b(x); INSERT INTO b VALUES (1);"
                "CREATE TABLE sqlitex(r);"
                "CREATE VIRTUAL TABLE docs USING fts5(body, title);"
                "ANALYZE;");
  make_database(folder_.path() / "other.db", "CREATE TABLE elsewhere(e);");
  // Attached and temporary objects come from the connection itself, before the editor's guard.
  auto connection = store::SqliteConnection::open(path_.string(), SQLITE_OPEN_READWRITE);
  ASSERT_TRUE(connection.has_value());
  const std::string attach = "ATTACH '" + (folder_.path() / "other.db").string() + "' AS other; CREATE TEMP TABLE c(t1);";
  ASSERT_TRUE(store::execute_batch(connection->get(), attach).has_value());

  const auto relations = run_sqlite_completion(connection->get(), false);
  ASSERT_TRUE(relations.has_value()) << relations.error().message();
  // Byte order: every upper-case name before the lower-case ones.
  ASSERT_EQ(names(*relations), (std::vector<std::string>{"main.A", "main.Cee", "main.O'Brien", "main.b", "main.docs",
                                                        "main.s", "main.sqlitex", "temp.c"}));
  const auto& a = (*relations)[0];
  EXPECT_EQ(a.columns, (std::vector<CompletionColumn>{{"id", "INTEGER", {}},
                                                      {"label", "TEXT", {}},
                                                      {"untyped", "", {}},
                                                      {"total", "REAL", {}}}));
  EXPECT_EQ((*relations)[2].columns, (std::vector<CompletionColumn>{{"z", "TEXT", {}}}));
  // The full-text table's hidden columns (its own name and rank) are not offered.
  EXPECT_EQ((*relations)[4].columns, (std::vector<CompletionColumn>{{"body", "", {}}, {"title", "", {}}}));
  EXPECT_EQ((*relations)[7].columns, (std::vector<CompletionColumn>{{"t1", "", {}}}));

  EXPECT_EQ(json::to_compact_text((*relations)[2].to_json()).value_or(""),
            R"({"schemaName":"main","name":"O'Brien","columns":[{"name":"z","databaseType":"TEXT","enumValues":[]}]})");
}

TEST_F(SqliteCompletion, AnEmptyFileListsNothingAndALockedEditorStillGetsItsList) {
  make_database(path_, "");
  auto empty = editor();
  ASSERT_TRUE(empty);
  EXPECT_EQ(run_sqlite_completion(empty.get(), false).value_or(std::vector<CompletionRelation>{{"x", "y", {}}}).size(), 0u);
  make_database(path_, "CREATE TABLE t(a);");
  auto locked = editor(true);
  ASSERT_TRUE(locked);
  const auto relations = run_sqlite_completion(locked.get(), true);
  ASSERT_TRUE(relations.has_value());
  EXPECT_EQ(names(*relations), std::vector<std::string>{"main.t"});
  // The editor's own guard is what stays on the connection.
  EXPECT_EQ(prepare_code(locked.get(), "INSERT INTO t VALUES (1)"), SQLITE_AUTH);
}

TEST_F(SqliteCompletion, ARelationThatCannotBeReadFailsTheWholeList) {
  make_database(path_, "CREATE TABLE t(a); CREATE VIEW broken AS SELECT a FROM t; DROP TABLE t; CREATE TABLE u(b);");
  auto connection = editor();
  ASSERT_TRUE(connection);
  const auto relations = run_sqlite_completion(connection.get(), false);
  ASSERT_FALSE(relations.has_value());
  EXPECT_EQ(relations.error(), AppError::of(ErrorCode::metadata_query_failed));
  EXPECT_EQ(relations.error().message(), "Ondrel could not load table metadata.");
}

TEST_F(SqliteCompletion, RelationCapIsExact) {
  std::string sql = "BEGIN;";
  for (int i = 0; i < 2000; ++i) sql += "CREATE TABLE t" + std::to_string(i) + "(c);";
  sql += "COMMIT;";
  make_database(path_, sql);
  auto connection = editor();
  ASSERT_TRUE(connection);
  const auto full = load_sqlite_completion_relations(connection.get(), kFarDeadline());
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->size(), 2000u);
  make_database(path_, "CREATE VIEW one_more AS SELECT 1 AS c;");
  EXPECT_FALSE(load_sqlite_completion_relations(connection.get(), kFarDeadline()).has_value());
}

TEST_F(SqliteCompletion, ColumnCapCountsOverAllRelations) {
  // Ten tables of 2000 columns each: 20000 columns in all.
  std::string sql = "BEGIN;";
  for (int t = 0; t < 10; ++t) {
    sql += "CREATE TABLE w" + std::to_string(t) + "(";
    for (int c = 0; c < 2000; ++c) sql += (c == 0 ? "c" : ",c") + std::to_string(c);
    sql += ");";
  }
  sql += "COMMIT;";
  make_database(path_, sql);
  auto connection = editor();
  ASSERT_TRUE(connection);
  const auto full = load_sqlite_completion_relations(connection.get(), kFarDeadline());
  ASSERT_TRUE(full.has_value());
  std::size_t columns = 0;
  for (const auto& r : *full) columns += r.columns.size();
  EXPECT_EQ(columns, 20'000u);
  make_database(path_, "CREATE TABLE z(last);");
  EXPECT_FALSE(load_sqlite_completion_relations(connection.get(), kFarDeadline()).has_value());
}

TEST_F(SqliteCompletion, TextBudgetIsExactToTheByte) {
  // Relation "t" costs 4 + 1, column "a" 1 plus its declared type.
  const std::size_t type_bytes = 1'048'576 - 6;
  make_database(path_, "CREATE TABLE t(a " + std::string(type_bytes, 'X') + ");");
  auto connection = editor();
  ASSERT_TRUE(connection);
  const auto full = load_sqlite_completion_relations(connection.get(), kFarDeadline());
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->at(0).columns.at(0).database_type.size(), type_bytes);
  make_database(path_, "DROP TABLE t; CREATE TABLE t(a " + std::string(type_bytes + 1, 'X') + ");");
  EXPECT_FALSE(load_sqlite_completion_relations(connection.get(), kFarDeadline()).has_value());
}

TEST_F(SqliteCompletion, ASchemaChangeDuringTheReadFailsItAndTheNextReadSucceeds) {
  make_database(path_, "PRAGMA journal_mode=WAL; CREATE TABLE t(a); CREATE TABLE u(b);");
  auto connection = editor();
  ASSERT_TRUE(connection);
  auto other = store::SqliteConnection::open(path_.string(), SQLITE_OPEN_READWRITE);
  ASSERT_TRUE(other.has_value());
  // Another connection commits a new table once the first schema versions have been read, when
  // the column reads start.
  struct Change {
    sqlite3* other;
    bool done = false;
  } change{other->get()};
  const auto on_statement = [](unsigned, void* context, void*, void* sql) -> int {
    auto& change = *static_cast<Change*>(context);
    if (!change.done && std::string_view(static_cast<const char*>(sql)).find("table_xinfo") != std::string_view::npos) {
      change.done = store::execute_batch(change.other, "CREATE TABLE added(x);").has_value();
    }
    return 0;
  };
  ASSERT_EQ(sqlite3_trace_v2(connection.get(), SQLITE_TRACE_STMT, on_statement, &change), SQLITE_OK);
  const auto during = load_sqlite_completion_relations(connection.get(), kFarDeadline());
  ASSERT_EQ(sqlite3_trace_v2(connection.get(), 0, nullptr, nullptr), SQLITE_OK);
  ASSERT_TRUE(change.done);
  EXPECT_FALSE(during.has_value());
  const auto after = load_sqlite_completion_relations(connection.get(), kFarDeadline());
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(names(*after), (std::vector<std::string>{"main.added", "main.t", "main.u"}));
}

TEST_F(SqliteCompletion, APassedDeadlineFailsTheRead) {
  make_database(path_, "CREATE TABLE t(a);");
  auto connection = editor();
  ASSERT_TRUE(connection);
  EXPECT_FALSE(load_sqlite_completion_relations(connection.get(), Clock::now()).has_value());
}

}  // namespace
}  // namespace ondrel::sqlite_completion
