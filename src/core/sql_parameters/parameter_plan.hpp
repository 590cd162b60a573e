#pragma once
// The plan's "parameters" list: one entry per distinct parameter, which the page shows as an
// input field, with the type the server described or the cast written after the placeholder.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/json.hpp"
#include "core/sql_parameters/sql_parameter_types.hpp"

namespace ondrel::sql_parameters {

struct SqlPlanParameter {
  std::string key;
  std::string label;
  std::optional<std::string> type_name;  // the key is left out without one
  bool numeric = false;

  Json to_json() const;
  friend bool operator==(const SqlPlanParameter&, const SqlPlanParameter&) = default;
};

struct DescribedParameterType {
  std::string type_name;
  bool numeric = false;
};

// Parameter name to the type the PostgreSQL server described; empty for other engines.
using PostgresParameterTypes = std::map<std::string, DescribedParameterType>;

// How a parameter's type is shown: "_int4" as "integer[]", "float8" as "double precision", ...;
// other catalog names unchanged.
std::string parameter_type_display_name(std::string_view catalog_name);

// One entry for the first occurrence of each distinct name.
SqlPlanParameter plan_parameter(const SqlParameterReference& first, const PostgresParameterTypes& described);

template <class Statements>
std::vector<SqlPlanParameter> plan_parameter_list(const Statements& statements, const PostgresParameterTypes& described) {
  std::vector<SqlPlanParameter> list;
  for (const auto& statement : statements) {
    for (const SqlParameterReference& reference : statement.parameters) {
      bool seen = false;
      for (const SqlPlanParameter& entry : list) seen = seen || entry.key == reference.name;
      if (!seen) list.push_back(plan_parameter(reference, described));
    }
  }
  return list;
}

}  // namespace ondrel::sql_parameters
