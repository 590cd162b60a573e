#include "core/sql_parameters/parameter_plan.hpp"

#include <array>
#include <utility>

namespace ondrel::sql_parameters {

Json SqlPlanParameter::to_json() const {
  Json out = Json::object();
  out["key"] = key;
  out["label"] = label;
  if (type_name) out["typeName"] = *type_name;
  out["numeric"] = numeric;
  return out;
}

std::string parameter_type_display_name(std::string_view catalog_name) {
  constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kShown = {{
      {"float4", "real"},
      {"float8", "double precision"},
      {"bpchar", "character"},
      {"int2", "smallint"},
      {"int4", "integer"},
      {"int8", "bigint"},
      {"bool", "boolean"},
  }};
  const bool array = !catalog_name.empty() && catalog_name.front() == '_';
  std::string_view name = array ? catalog_name.substr(1) : catalog_name;
  for (const auto& [catalog, shown] : kShown) {
    if (catalog == name) name = shown;
  }
  return std::string(name) + (array ? "[]" : "");
}

SqlPlanParameter plan_parameter(const SqlParameterReference& first, const PostgresParameterTypes& described) {
  SqlPlanParameter entry{first.name, first.label, first.cast_type, first.numeric};
  if (const auto found = described.find(first.name); found != described.end()) {
    entry.type_name = found->second.type_name;
    entry.numeric = found->second.numeric || first.numeric;
  }
  return entry;
}

}  // namespace ondrel::sql_parameters
