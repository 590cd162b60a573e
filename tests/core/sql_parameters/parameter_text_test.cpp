// Parameter names, probe text, substitution, type rendering and the settings plan, without a server.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sql_parameters/parameter_settings_plan.hpp"
#include "core/sql_parameters/parameter_text.hpp"
#include "core/sql_parameters/postgres_parameter_type.hpp"
#include "pgwire/types.hpp"
#include "run_builder.hpp"

namespace ondrel::sql_parameters {
namespace {

using testing::param;
using testing::run_of;

TEST(SqlParameterText, DistinctNamesInOrderOfFirstOccurrence) {
  const PreparedRun run = run_of({"SELECT ", param(":b"), ", ", param(":a"), ", ", param(":b"), ", ", param(":B")});
  EXPECT_EQ(distinct_parameter_names(run.parameters), (std::vector<std::string>{":b", ":a", ":B"}));
  EXPECT_TRUE(distinct_parameter_names({}).empty());
}

TEST(SqlParameterText, ProbeNumbersEachNameByItsFirstOccurrence) {
  struct Case {
    PreparedRun run;
    std::string probe;
  };
  const std::vector<Case> cases = {
      {run_of({"SELECT ", param(":b"), " + ", param(":a"), " - ", param(":b")}), "SELECT $1 + $2 - $1"},
      {run_of({param(":x"), "::int"}), "$1::int"},
      {run_of({"SELECT ':x', ", param(":x"), " -- :x"}), "SELECT ':x', $1 -- :x"},
      {run_of({"SELECT ", param(":é"), ", ", param(":ü"), "é"}), "SELECT $1, $2é"},
      {run_of({"SELECT 1"}), "SELECT 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(rewrite_parameters_numbered(c.run.sql, c.run.parameters), c.probe) << c.run.sql;
}

TEST(SqlParameterText, SubstitutionTakesOccurrencesInStartOrder) {
  PreparedRun run = run_of({"SELECT ", param(":a"), ", ", param(":b"), ";"});
  std::swap(run.parameters[0], run.parameters[1]);
  EXPECT_EQ(rewrite_parameters_with(run.sql, run.parameters, {":a", ":b"}, {"(A)", "(B)"}), "SELECT (A), (B);");
}

TEST(SqlParameterText, ReferencesMustLieInsideTheTextWithoutOverlap) {
  const std::string sql = "SELECT :a, :b";
  struct Case {
    std::vector<SqlParameterReference> references;
    bool fits;
  };
  const std::vector<Case> cases = {
      {{}, true},
      {{parameter_reference(":a", 7, 9), parameter_reference(":b", 11, 13)}, true},
      {{parameter_reference(":b", 11, 13), parameter_reference(":a", 7, 9)}, true},  // any order; taken by start
      {{parameter_reference(":a", 7, 9), parameter_reference(":a", 8, 10)}, false},  // overlap
      {{parameter_reference(":b", 11, 14)}, false},              // past the end
      {{parameter_reference(":a", 9, 7)}, false},                // reversed range
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(references_fit(sql, cases[i].references), cases[i].fits) << "case " << i;
  }
}

TEST(PostgresParameterType, CastNames) {
  struct Case {
    PostgresTypeName type;
    std::string name;
  };
  const std::vector<Case> cases = {
      {{pgwire::oid::int4, "pg_catalog", "int4"}, R"("pg_catalog"."int4")"},
      {{1007, "pg_catalog", "_int4"}, R"("pg_catalog"."_int4")"},
      {{pgwire::oid::unknown, "pg_catalog", "unknown"}, "pg_catalog.text"},
      {{16400, "app \"x\"", "we\"ird"}, R"("app ""x"""."we""ird")"},
  };
  for (const Case& c : cases) EXPECT_EQ(postgres_cast_type_name(c.type), c.name) << c.type.name;
}

TEST(ParameterSettingsPlan, ValuesBecomeSettingsAndNullsTypedNulls) {
  const std::vector<std::string> names = {":a", ":b", ":c", ":d"};
  const std::vector<std::string> types = {"T1", "T2", "T3", "T4"};
  const std::vector<NamedParameterValue> values = {
      {":a", SqlNull{}}, {":b", std::string("x'y")}, {":d", std::int64_t{-42}}, {":b", std::string("later")}};
  const ParameterSettingsPlan plan = plan_parameter_settings(names, types, values);
  EXPECT_EQ(plan.expressions, (std::vector<std::string>{"(NULL::T1)", "(pg_catalog.current_setting('ondrel.param_2')::T2)",
                                                        "(NULL::T3)", "(pg_catalog.current_setting('ondrel.param_4')::T4)"}));
  // The first value of a name counts; the calls number their own bind values from 1.
  EXPECT_EQ(plan.set_sql, "SELECT set_config($1, $2, false), set_config($3, $4, false)");
  EXPECT_EQ(plan.bind_values, (std::vector<std::string>{"ondrel.param_2", "x'y", "ondrel.param_4", "-42"}));
  EXPECT_EQ(plan.settings, (std::vector<std::string>{"ondrel.param_2", "ondrel.param_4"}));
}

TEST(ParameterSettingsPlan, NoValuesSendNothing) {
  const ParameterSettingsPlan plan = plan_parameter_settings({":a", ":b"}, {"T1"}, {{":a", SqlNull{}}});
  EXPECT_TRUE(plan.set_sql.empty());
  EXPECT_TRUE(plan.bind_values.empty());
  EXPECT_TRUE(plan.settings.empty());
  // A parameter beyond the reported types reads back as text.
  EXPECT_EQ(plan.expressions, (std::vector<std::string>{"(NULL::T1)", "(NULL::pg_catalog.text)"}));
}

TEST(ParameterSettingsPlan, ClearingStatementBindsOnlyNames) {
  EXPECT_EQ(clear_settings_sql(1), "SELECT pg_catalog.set_config($1, '', false)");
  EXPECT_EQ(clear_settings_sql(3),
            "SELECT pg_catalog.set_config($1, '', false), pg_catalog.set_config($2, '', false), "
            "pg_catalog.set_config($3, '', false)");
}

}  // namespace
}  // namespace ondrel::sql_parameters
