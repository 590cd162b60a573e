#include "core/sql_parameters/parameter_settings_plan.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

namespace ondrel::sql_parameters {
namespace {

constexpr const char* kSettingPrefix = "ondrel.param_";
constexpr const char* kFallbackType = "pg_catalog.text";

std::optional<std::string> value_text(const std::vector<NamedParameterValue>& values, const std::string& name) {
  for (const NamedParameterValue& value : values) {
    if (value.name != name) continue;
    if (const auto* integer = std::get_if<std::int64_t>(&value.value)) return std::to_string(*integer);
    if (const auto* text = std::get_if<std::string>(&value.value)) return *text;
    if (const auto* decimal = std::get_if<DecimalText>(&value.value)) return decimal->text;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

ParameterSettingsPlan plan_parameter_settings(const std::vector<std::string>& names,
                                              const std::vector<std::string>& type_names,
                                              const std::vector<NamedParameterValue>& values) {
  ParameterSettingsPlan plan;
  std::vector<std::string> calls;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string type = i < type_names.size() ? type_names[i] : kFallbackType;
    std::optional<std::string> text = value_text(values, names[i]);
    if (!text) {
      plan.expressions.push_back("(NULL::" + type + ")");
      continue;
    }
    // The number stays the name's own even where an earlier name got no setting.
    const std::string setting = kSettingPrefix + std::to_string(i + 1);
    const std::size_t n = plan.bind_values.size();
    calls.push_back("set_config($" + std::to_string(n + 1) + ", $" + std::to_string(n + 2) + ", false)");
    plan.bind_values.push_back(setting);
    plan.bind_values.push_back(std::move(*text));
    plan.expressions.push_back("(pg_catalog.current_setting('" + setting + "')::" + type + ")");
    plan.settings.push_back(setting);
  }
  if (!calls.empty()) {
    plan.set_sql = "SELECT ";
    for (std::size_t i = 0; i < calls.size(); ++i) plan.set_sql += (i == 0 ? "" : ", ") + calls[i];
  }
  return plan;
}

std::string clear_settings_sql(std::size_t count) {
  std::string sql = "SELECT ";
  for (std::size_t i = 1; i <= count; ++i) {
    sql += (i == 1 ? "" : ", ") + std::string("pg_catalog.set_config($") + std::to_string(i) + ", '', false)";
  }
  return sql;
}

}  // namespace ondrel::sql_parameters
