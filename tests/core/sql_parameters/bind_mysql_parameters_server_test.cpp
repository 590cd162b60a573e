// MySQL and MariaDB parameter binding against the real MariaDB test server: values reach the
// statement only through user variables, and nothing of a binding stays on the session after it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sql_parameters/bind_mysql_parameters.hpp"
#include "mywire/server_support.hpp"
#include "run_builder.hpp"

namespace ondrel::sql_parameters {
namespace {

using mywire::test::scalar;
using mywire::test::seconds;
using mywire::test::server_options;
using ondrel::testing::run_async;
using testing::bound_references;
using testing::param;
using testing::run_of;

// The first row of the statement's first result set, cells joined with "|" ("NULL" for NULL).
asio::awaitable<std::string> first_row(mywire::Connection& c, const std::string& sql) {
  auto result = co_await c.query(sql, seconds(10));
  if (!result) co_return "error: " + result.error().text;
  for (const mywire::ResultSet& set : result->results) {
    if (!set.has_columns || set.rows.size() == 0) continue;
    std::string row;
    for (std::size_t i = 0; i < set.columns.size(); ++i) {
      const auto cell = set.rows.cell(0, i);
      row += (i == 0 ? "" : "|") + (cell ? std::string(*cell) : std::string("NULL"));
    }
    co_return row;
  }
  co_return "no row";
}

TEST(MysqlParameterBindingServer, ValuesTravelThroughUserVariablesAndAreClearedAfterwards) {
  ONDREL_REQUIRE_MARIADB(my);
  struct Case {
    PreparedRun run;
    std::string row;
  };
  const std::string hostile = "it's \"quoted\" \\ ; DROP TABLE t; -- ?";
  const std::vector<Case> cases = {
      {run_of({"SELECT ", param("?1"), ", ", param("?2")}, {{"?1", std::int64_t{1}}, {"?2", std::string("x")}}), "1|x"},
      {run_of({"SELECT ", param(":x"), " + ", param(":x")}, {{":x", std::int64_t{21}}}), "42"},
      {run_of({"SELECT ", param(":t"), ", LENGTH(", param(":t"), ")"}, {{":t", hostile}}),
       hostile + "|" + std::to_string(hostile.size())},
      {run_of({"SELECT ", param(":d"), " + 0, ", param(":n"), " IS NULL"}, {{":d", DecimalText{"2.5"}}}), "2.5|1"},
  };
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto c = co_await mywire::Connection::connect(ex, server_options(my), seconds(10));
    CO_ASSERT(c);
    for (const Case& t : cases) {
      auto bound = co_await bind_mysql_parameters(**c, t.run.sql, bound_references(t.run), seconds(10));
      CO_ASSERT(bound);
      EXPECT_EQ(bound->execute_sql.find("DROP"), std::string::npos);
      const std::string row = co_await first_row(**c, bound->execute_sql);
      EXPECT_EQ(row, t.row) << t.run.sql;
      auto released = co_await release_mysql_binding(**c, *bound, seconds(10));
      CO_ASSERT(released);
      // Neither the statement nor any value is left on the session.
      const std::string again = co_await first_row(**c, bound->execute_sql);
      EXPECT_NE(again.find("error:"), std::string::npos) << again;
      const std::string variables = co_await scalar(**c, "SELECT CONCAT_WS(',', @ondrel_sql, @ondrel_param_1, @ondrel_param_2)");
      EXPECT_EQ(variables, "");
    }
  });
}

TEST(MysqlParameterBindingServer, AStatementTheServerRefusesLeavesNothingBehind) {
  ONDREL_REQUIRE_MARIADB(my);
  const PreparedRun run = run_of({"SELEC ", param(":v"), " FROM"}, {{":v", std::string("secret value")}});
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto c = co_await mywire::Connection::connect(ex, server_options(my), seconds(10));
    CO_ASSERT(c);
    auto bound = co_await bind_mysql_parameters(**c, run.sql, bound_references(run), seconds(10));
    CO_ASSERT(!bound);
    EXPECT_EQ(bound.error().server_code(), 1064);
    const std::string variables = co_await scalar(**c, "SELECT CONCAT_WS(',', @ondrel_sql, @ondrel_param_1)");
    EXPECT_EQ(variables, "");
    // The connection stays usable.
    const std::string one = co_await scalar(**c, "SELECT 1");
    EXPECT_EQ(one, "1");
  });
}

}  // namespace
}  // namespace ondrel::sql_parameters
