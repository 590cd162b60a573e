#pragma once
// What binding parameters through session settings sends and how it rewrites the SQL, decided
// without a connection once the server has told the parameter types.

#include <string>
#include <vector>

#include "core/sql_parameters/sql_parameter_types.hpp"

namespace ondrel::sql_parameters {

struct ParameterSettingsPlan {
  std::vector<std::string> expressions;  // one per distinct name, in the names' order
  std::string set_sql;                   // empty when no parameter has a value
  std::vector<std::string> bind_values;  // setting name, value text, setting name, value text, ...
  std::vector<std::string> settings;     // the setting names given a value
};

// `type_names[k - 1]` is the rendered type of parameter k; a parameter beyond the reported types
// reads back as pg_catalog.text. A name's value is the first supplied value of that name; without
// one, or with null, the name becomes a typed NULL and gets no setting.
ParameterSettingsPlan plan_parameter_settings(const std::vector<std::string>& names,
                                              const std::vector<std::string>& type_names,
                                              const std::vector<NamedParameterValue>& values);

// The statement that empties the given number of settings, their names bound as $1, $2, ...
std::string clear_settings_sql(std::size_t count);

}  // namespace ondrel::sql_parameters
