// Parameter binding for MySQL and MariaDB, SQL Server and SQLite (the SQLite cases on a real
// SQLite connection).

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

#include "core/sql_parameters/engine_bindings.hpp"
#include "run_builder.hpp"

namespace ondrel::sql_parameters {
namespace {

using testing::bound_references;
using testing::param;
using testing::run_of;

TEST(MysqlParameterBinding, ValuesGoIntoUserVariables) {
  const PreparedRun run = run_of({"SELECT ", param("?1"), ", ", param("?2")},
                                 {{"?1", std::int64_t{1}}, {"?2", std::string("x")}});
  const MysqlBindingPlan plan = plan_mysql_binding(run.sql, bound_references(run));
  EXPECT_EQ(plan.assign_sql, "SET @ondrel_sql = ?, @ondrel_param_1 = ?, @ondrel_param_2 = ?");
  EXPECT_EQ(plan.assign_values,
            (std::vector<MysqlBindValue>{std::string("SELECT ?, ?"), std::int64_t{1}, std::string("x")}));
  EXPECT_EQ(plan.prepare_sql, "PREPARE ondrel_statement FROM @ondrel_sql");
  EXPECT_EQ(plan.execute_sql, "EXECUTE ondrel_statement USING @ondrel_param_1, @ondrel_param_2");
  EXPECT_EQ(plan.deallocate_sql, "DEALLOCATE PREPARE ondrel_statement");
  EXPECT_EQ(plan.clear_sql, "SET @ondrel_sql = NULL, @ondrel_param_1 = NULL, @ondrel_param_2 = NULL");
}

TEST(MysqlParameterBinding, ARepeatedNameIsPassedTwice) {
  const PreparedRun run = run_of({"SELECT ", param(":x"), " + ", param(":x")}, {{":x", DecimalText{"1.5"}}});
  const MysqlBindingPlan plan = plan_mysql_binding(run.sql, bound_references(run));
  EXPECT_EQ(plan.execute_sql, "EXECUTE ondrel_statement USING @ondrel_param_1, @ondrel_param_1");
  EXPECT_EQ(plan.assign_values, (std::vector<MysqlBindValue>{std::string("SELECT ? + ?"), std::string("1.5")}));
}

TEST(MysqlParameterBinding, UnboundAndNullValuesAreSqlNull) {
  PreparedRun run = run_of({"SELECT ", param(":a"), ", ", param(":b")}, {{":a", SqlNull{}}});
  const MysqlBindingPlan plan = plan_mysql_binding(run.sql, bound_references(run));
  EXPECT_EQ(plan.assign_values, (std::vector<MysqlBindValue>{std::string("SELECT ?, ?"), SqlNull{}, SqlNull{}}));
}

TEST(SqlServerParameterBinding, PlaceholdersBecomeNumberedParameters) {
  const PreparedRun run = run_of({"SELECT ", param("@a"), ", ", param("@b"), ", ", param("@a"), ", ", param("@c"),
                                  ", ", param("@d")},
                                 {{"@a", std::int64_t{5}}, {"@b", SqlNull{}}, {"@c", DecimalText{"2.50"}},
                                  {"@d", std::string("N'x'")}});
  const SqlServerBinding binding = bind_sqlserver_parameters(run.sql, bound_references(run));
  EXPECT_EQ(binding.sql, "SELECT @P1, @P2, @P1, @P3, @P4");
  EXPECT_EQ(binding.values, (std::vector<SqlServerParameterValue>{std::int64_t{5}, SqlNull{}, std::string("2.50"),
                                                                  std::string("N'x'")}));
}

class SqliteStatement {
 public:
  explicit SqliteStatement(const std::string& sql) {
    EXPECT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt_, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
  }
  ~SqliteStatement() {
    sqlite3_finalize(stmt_);
    sqlite3_close_v2(db_);
  }
  sqlite3_stmt* get() const { return stmt_; }

  // The row the statement returns, each column as SQLite's type name and text.
  std::vector<std::string> row() {
    std::vector<std::string> cells;
    EXPECT_EQ(sqlite3_step(stmt_), SQLITE_ROW);
    for (int i = 0; i < sqlite3_column_count(stmt_); ++i) {
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
      const char* types[] = {"", "INTEGER", "REAL", "TEXT", "BLOB", "NULL"};
      cells.push_back(std::string(types[sqlite3_column_type(stmt_, i)]) + ":" + (text ? text : ""));
    }
    return cells;
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

TEST(SqliteParameterBinding, NamesMatchByNameAndBareMarkersInOrder) {
  const PreparedRun run = run_of({"SELECT ", param(":a"), ", ", param("?1"), ", ", param("?2"), ", ", param(":a")},
                                 {{":a", DecimalText{"1.5"}}, {"?1", SqlNull{}}, {"?2", std::string("two")}});
  // SQLite numbers the named parameter once, the bare markers after it.
  SqliteStatement stmt("SELECT :a, ?, ?, :a");
  ASSERT_TRUE(check_sqlite_parameters_detected(stmt.get(), run.parameters));
  auto values = bind_sqlite_parameters(stmt.get(), bound_references(run));
  ASSERT_TRUE(values) << values.error();
  ASSERT_EQ(apply_sqlite_bindings(stmt.get(), *values), SQLITE_OK);
  EXPECT_EQ(stmt.row(), (std::vector<std::string>{"REAL:1.5", "NULL:", "TEXT:two", "REAL:1.5"}));
}

TEST(SqliteParameterBinding, IntegersAndDecimalsKeepTheirClass) {
  const PreparedRun run = run_of({"SELECT ", param("?1"), ", ", param("?2"), ", ", param("?3")},
                                 {{"?1", std::int64_t{9223372036854775807}},
                                  {"?2", DecimalText{"123456789012345678901234567890"}},
                                  {"?3", DecimalText{"+.25"}}});
  SqliteStatement stmt("SELECT ?, ?, ?");
  auto values = bind_sqlite_parameters(stmt.get(), bound_references(run));
  ASSERT_TRUE(values) << values.error();
  ASSERT_EQ(apply_sqlite_bindings(stmt.get(), *values), SQLITE_OK);
  EXPECT_EQ(stmt.row(), (std::vector<std::string>{"INTEGER:9223372036854775807", "REAL:1.23456789012346e+29",
                                                  "REAL:0.25"}));
}

TEST(SqliteParameterBinding, UndetectedAndUnboundParametersAreRefused) {
  {
    SqliteStatement stmt("SELECT ?1");
    auto checked = check_sqlite_parameters_detected(stmt.get(), {});
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), "Unbound SQL parameters are not supported. Supply explicit values.");
  }
  {
    // $x is SQLite's own form, which detection leaves alone; only the bare "?" was found.
    const PreparedRun run = run_of({"SELECT $x, ", param("?1")}, {{"?1", std::int64_t{1}}});
    SqliteStatement stmt("SELECT $x, ?");
    ASSERT_TRUE(check_sqlite_parameters_detected(stmt.get(), run.parameters));
    auto values = bind_sqlite_parameters(stmt.get(), bound_references(run));
    ASSERT_FALSE(values);
    EXPECT_EQ(values.error(), "Parameter $x has no value. Ondrel fills in :name and ? parameters.");
  }
  {
    const PreparedRun run = run_of({"SELECT ", param("?1"), ", ", param("?2")}, {{"?1", std::int64_t{1}}});
    SqliteStatement stmt("SELECT ?, ?");
    auto values = bind_sqlite_parameters(stmt.get(), bound_references(run));
    ASSERT_FALSE(values);
    EXPECT_EQ(values.error(), "Parameter ? has no value. Ondrel fills in :name and ? parameters.");
  }
  {
    SqliteStatement stmt("SELECT 1");
    EXPECT_TRUE(check_sqlite_parameters_detected(stmt.get(), {}));
    EXPECT_TRUE(bind_sqlite_parameters(stmt.get(), {}).value().empty());
  }
}

}  // namespace
}  // namespace ondrel::sql_parameters
