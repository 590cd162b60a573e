#pragma once
// The values the page sends for a plan's parameters, and how they are checked, converted and
// stored in every occurrence before a run starts.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.hpp"
#include "contracts/error.hpp"
#include "contracts/json_reader.hpp"
#include "core/sql_parameters/sql_parameter_types.hpp"

namespace ondrel::sql_parameters {

enum class SqlParameterKind : std::uint8_t { text, number, null };

// One value of the "parameters" list of a run request.
struct SqlParameterValue {
  std::string key;                   // the parameter's name as the plan gave it
  std::optional<std::string> value;  // absent or null: no value
  SqlParameterKind kind = SqlParameterKind::text;

  static json::Read<SqlParameterValue> from_json(const Json& value);
};

// A number as the user typed it: a 64-bit integer when the trimmed text is one (optional sign,
// decimal digits); otherwise a decimal kept as written when it holds a digit, only digits and
// "+-.eE", and reads as a finite double. None for anything else ("0x10", "1,5", "NaN", "").
std::optional<BoundParameterValue> parse_number_parameter(std::string_view text);

// The value of a parameter by its kind, or sql_statement_invalid "<label> needs a number.".
Expected<BoundParameterValue, AppError> convert_parameter_value(const SqlParameterValue& value, std::string_view label);

// The request's values by key; a repeated key leaves its last entry in force.
class ParameterValueIndex {
 public:
  explicit ParameterValueIndex(const std::vector<SqlParameterValue>& values);
  const SqlParameterValue* find(const std::string& name) const;

 private:
  std::map<std::string, const SqlParameterValue*, std::less<>> by_key_;
};

// Converts the value of the reference's name and stores it in the reference, or fails with
// sql_statement_invalid "Enter a value for <label> to run this SQL." when there is none.
Expected<void, AppError> bind_reference_value(SqlParameterReference& reference, const ParameterValueIndex& values);

// Binds every occurrence of every statement (anything with a `parameters` list of references), in
// order; the first failure ends the call and the run must not start.
template <class Statements>
Expected<void, AppError> bind_sql_parameter_values(Statements& statements, const std::vector<SqlParameterValue>& values) {
  const ParameterValueIndex index(values);
  for (auto& statement : statements) {
    for (SqlParameterReference& reference : statement.parameters) {
      auto bound = bind_reference_value(reference, index);
      if (!bound) return bound;
    }
  }
  return {};
}

}  // namespace ondrel::sql_parameters
