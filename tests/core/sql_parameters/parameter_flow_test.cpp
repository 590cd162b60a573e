// From editor text to bound values: placeholders detected by the SQL text layer, the plan's list,
// the page's values bound to every occurrence, then each engine's binding.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/sql_parameters/engine_bindings.hpp"
#include "core/sql_parameters/parameter_plan.hpp"
#include "core/sql_parameters/parameter_values.hpp"
#include "core/sql_text/parameter_detection.hpp"

namespace ondrel::sql_parameters {
namespace {

struct Statement {
  std::string sql;
  std::vector<SqlParameterReference> parameters;
};

std::vector<Statement> detect(const std::vector<std::string>& texts, sql_text::SqlDialect dialect) {
  std::vector<std::string_view> views(texts.begin(), texts.end());
  std::string script;
  for (const std::string& text : texts) script += text + "\n";
  const auto detected = sql_text::detect_sql_parameters(views, script, dialect);
  std::vector<Statement> statements;
  for (std::size_t i = 0; i < texts.size(); ++i) statements.push_back({texts[i], references_from_detected(detected[i])});
  return statements;
}

TEST(SqlParameterFlow, MysqlScriptNumbersItsMarkersAcrossStatements) {
  std::vector<Statement> statements = detect({"SELECT ? FROM t LIMIT ?", "SELECT ?"}, sql_text::SqlDialect::MySql);
  const std::vector<SqlPlanParameter> plan = plan_parameter_list(statements, {});
  ASSERT_EQ(plan.size(), 3u);
  EXPECT_EQ(plan[0], (SqlPlanParameter{"?1", "?1", std::nullopt, false}));
  EXPECT_EQ(plan[1], (SqlPlanParameter{"?2", "?2", std::nullopt, true}));
  EXPECT_EQ(plan[2].key, "?3");

  auto missing = bind_sql_parameter_values(statements, {{"?1", std::string("a"), SqlParameterKind::text},
                                                         {"?2", std::string("10"), SqlParameterKind::number}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "Enter a value for ?3 to run this SQL.");

  ASSERT_TRUE(bind_sql_parameter_values(statements, {{"?1", std::string("a"), SqlParameterKind::text},
                                                      {"?2", std::string("10"), SqlParameterKind::number},
                                                      {"?3", std::nullopt, SqlParameterKind::null}}));
  const MysqlBindingPlan first = plan_mysql_binding(statements[0].sql, statements[0].parameters);
  EXPECT_EQ(first.assign_values, (std::vector<MysqlBindValue>{std::string("SELECT ? FROM t LIMIT ?"), std::string("a"),
                                                              std::int64_t{10}}));
}

TEST(SqlParameterFlow, PostgresCastsAndSqlServerVariables) {
  const std::vector<Statement> pg = detect({"SELECT $2::INT, $1, $02"}, sql_text::SqlDialect::Postgres);
  const std::vector<SqlPlanParameter> plan = plan_parameter_list(pg, {});
  ASSERT_EQ(plan.size(), 2u);
  EXPECT_EQ(plan[0], (SqlPlanParameter{"$2", "$2", std::string("int"), true}));
  EXPECT_EQ(plan[1], (SqlPlanParameter{"$1", "$1", std::nullopt, false}));

  std::vector<Statement> ss = detect({"DECLARE @a int = @p; SELECT @a, @P, TOP (@n)"}, sql_text::SqlDialect::SqlServer);
  ASSERT_TRUE(bind_sql_parameter_values(ss, {{"@p", std::string("x"), SqlParameterKind::text},
                                             {"@n", std::string("5"), SqlParameterKind::number}}));
  const SqlServerBinding binding = bind_sqlserver_parameters(ss[0].sql, ss[0].parameters);
  EXPECT_EQ(binding.sql, "DECLARE @a int = @P1; SELECT @a, @P1, TOP (@P2)");
  EXPECT_EQ(binding.values, (std::vector<SqlServerParameterValue>{std::string("x"), std::int64_t{5}}));
}

TEST(SqlParameterFlow, SqliteRunsWithDetectedNamesAndMarkers) {
  std::vector<Statement> statements = detect({"SELECT :a, ?, ?"}, sql_text::SqlDialect::Sqlite);
  ASSERT_TRUE(bind_sql_parameter_values(statements, {{":a", std::string("1.5"), SqlParameterKind::number},
                                                     {"?1", std::nullopt, SqlParameterKind::null},
                                                     {"?2", std::string("two"), SqlParameterKind::text}}));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, statements[0].sql.c_str(), -1, &stmt, nullptr), SQLITE_OK);
  auto values = bind_sqlite_parameters(stmt, statements[0].parameters);
  ASSERT_TRUE(values) << values.error();
  ASSERT_EQ(apply_sqlite_bindings(stmt, *values), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_type(stmt, 0), SQLITE_FLOAT);
  EXPECT_EQ(sqlite3_column_double(stmt, 0), 1.5);
  EXPECT_EQ(sqlite3_column_type(stmt, 1), SQLITE_NULL);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2))), "two");
  sqlite3_finalize(stmt);
  sqlite3_close_v2(db);
}

}  // namespace
}  // namespace ondrel::sql_parameters
