// Parameter types described by the real PostgreSQL test server, and binding from the values bound
// to a statement's references.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sql_parameters/parameter_plan.hpp"
#include "core/sql_parameters/postgres_parameter_description.hpp"
#include "core/postgres_test_connection.hpp"
#include "run_builder.hpp"
#include "support/run_async.hpp"

namespace ondrel::sql_parameters {
namespace {

using ondrel::testing::run_async;
using ondrel::testing::first_cell;
using ondrel::testing::open_test_postgres;
using testing::param;
using testing::run_of;
using ondrel::testing::ten_seconds;

TEST(PostgresParameterDescriptionServer, TypesComeFromTheFirstStatementThatDescribesAName) {
  ONDREL_REQUIRE_POSTGRES(pg);
  const std::vector<PreparedRun> runs = {
      run_of({"SELECT ", param("$2"), "::int8 + 1, ", param("$1"), "::text[]"}),
      run_of({"SELEC ", param(":broken"), " FROM"}),  // refused by the server: adds nothing
      run_of({"SELECT ", param(":y"), ", ", param("$1"), "::int4"}),
      run_of({"SELECT ", param(":n"), " = 1.5, ", param(":b"), " AND true"}),
  };
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto c = co_await open_test_postgres(pg, ex);
    CO_ASSERT(c);
    std::vector<ParameterizedSql> statements;
    for (const PreparedRun& run : runs) statements.push_back({run.sql, &run.parameters});
    const PostgresParameterTypes described = co_await describe_postgres_parameters(*c, statements, ten_seconds());
    EXPECT_EQ(described.size(), 5u);
    auto type = [&](const std::string& name) {
      const auto found = described.find(name);
      return found == described.end() ? std::string("(none)")
                                       : found->second.type_name + (found->second.numeric ? " numeric" : "");
    };
    EXPECT_EQ(type("$2"), "bigint numeric");
    EXPECT_EQ(type("$1"), "text[]");
    EXPECT_EQ(type(":broken"), "(none)");
    EXPECT_EQ(type(":y"), "text");  // an unconstrained select-list parameter resolves to text
    EXPECT_EQ(type(":n"), "numeric numeric");
    EXPECT_EQ(type(":b"), "boolean");
    // The connection stays usable after the refused statement.
    EXPECT_EQ(co_await first_cell(*c, "SELECT 1"), std::optional<std::string>("1"));
  });
}

TEST(PostgresParameterDescriptionServer, BindingReadsTheValuesBoundToTheReferences) {
  ONDREL_REQUIRE_POSTGRES(pg);
  PreparedRun run = run_of({"SELECT ", param(":a"), " + 1, ", param(":b"), "::text, ", param(":a"), ", ", param(":c"),
                            "::numeric"});
  run.parameters[0].bound = std::int64_t{5};
  run.parameters[1].bound = SqlNull{};
  run.parameters[2].bound = std::int64_t{5};
  run.parameters[3].bound = DecimalText{"12345678901234567890.125"};
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto c = co_await open_test_postgres(pg, ex);
    CO_ASSERT(c);
    auto bound = co_await bind_postgres_parameters(*c, ParameterizedSql{run.sql, &run.parameters}, ten_seconds());
    CO_ASSERT(bound);
    EXPECT_EQ(bound->run.sql.find("12345678901234567890"), std::string::npos);
    EXPECT_NE(bound->run.sql.find("(NULL::"), std::string::npos);
    EXPECT_EQ(bound->settings, (std::vector<std::string>{"ondrel.param_1", "ondrel.param_3"}));
    auto result = co_await c->simple_query(bound->run.sql, ten_seconds());
    CO_ASSERT(result);
    const auto& rows = result->statements[0].rows;
    EXPECT_EQ(rows.cell(0, 0), std::optional<std::string_view>("6"));
    EXPECT_EQ(rows.cell(0, 1), std::nullopt);
    EXPECT_EQ(rows.cell(0, 2), std::optional<std::string_view>("5"));
    EXPECT_EQ(rows.cell(0, 3), std::optional<std::string_view>("12345678901234567890.125"));
  });
}

}  // namespace
}  // namespace ondrel::sql_parameters
