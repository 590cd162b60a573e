// The plan's parameter list and the type names it shows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sql_parameters/parameter_plan.hpp"
#include "support/golden.hpp"

namespace ondrel::sql_parameters {
namespace {

struct Statement {
  std::vector<SqlParameterReference> parameters;
};

SqlParameterReference ref(std::string name, std::string label, std::optional<std::string> cast = std::nullopt,
                          bool numeric = false) {
  SqlParameterReference reference = parameter_reference(std::move(name), 0, 0);
  reference.label = std::move(label);
  reference.cast_type = std::move(cast);
  reference.numeric = numeric;
  return reference;
}

TEST(SqlParameterPlan, OneEntryPerNameFromItsFirstOccurrence) {
  const std::vector<Statement> statements = {
      {{ref("$2", "$2", "int8"), ref("$1", "$1"), ref("$2", "$2")}},
      {{ref(":limit", ":limit", std::nullopt, true), ref(":tag", ":tag", "text")}},
  };
  const PostgresParameterTypes described = {
      {"$1", {"integer[]", false}},
      {":limit", {"text", false}},  // the occurrence's hint still makes it numeric
  };
  const std::vector<SqlPlanParameter> list = plan_parameter_list(statements, described);
  const std::vector<SqlPlanParameter> expected = {
      {"$2", "$2", "int8", false},
      {"$1", "$1", "integer[]", false},
      {":limit", ":limit", "text", true},
      {":tag", ":tag", "text", false},
  };
  EXPECT_EQ(list, expected);

  Json json = Json::array();
  for (const SqlPlanParameter& entry : list) json.push_back(entry.to_json());
  json.push_back(SqlPlanParameter{"?1", "?1", std::nullopt, true}.to_json());  // no type: no key
  ondrel::testing::expect_golden_in("sql_parameters", "plan_parameters.json", json::to_compact_text(json).value());
}

TEST(SqlParameterPlan, NoReferencesNoList) {
  const std::vector<Statement> statements = {{{}}, {{}}};
  EXPECT_TRUE(plan_parameter_list(statements, {}).empty());
}

TEST(SqlParameterPlan, TypeDisplayNames) {
  struct Case {
    const char* catalog;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {"float4", "real"},     {"float8", "double precision"}, {"bpchar", "character"}, {"int2", "smallint"},
      {"int4", "integer"},    {"int8", "bigint"},             {"bool", "boolean"},     {"_int4", "integer[]"},
      {"_text", "text[]"},    {"numeric", "numeric"},         {"timestamptz", "timestamptz"},
      {"unknown", "unknown"}, {"my_type", "my_type"},         {"_", "[]"},
  };
  for (const Case& c : cases) EXPECT_EQ(parameter_type_display_name(c.catalog), c.shown) << c.catalog;
}

}  // namespace
}  // namespace ondrel::sql_parameters
