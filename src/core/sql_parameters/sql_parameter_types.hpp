#pragma once
// The parameters of one prepared SQL run: where each placeholder sits in the text and the values
// the user filled in before the run.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace ondrel::sql_parameters {

// One placeholder occurrence. Occurrences with equal names (byte for byte) are one parameter.
struct SqlParameterReference {
  std::string name;
  std::size_t start = 0;  // byte offsets into the run's SQL text, end exclusive
  std::size_t end = 0;
};

struct SqlNull {
  friend bool operator==(SqlNull, SqlNull) = default;
};

using ParameterValue = std::variant<SqlNull, std::int64_t, std::string>;

// A value the user supplied for the parameter of this name. A parameter without one counts as null.
struct SqlParameterValue {
  std::string name;
  ParameterValue value;
};

struct PreparedRun {
  std::string sql;
  std::vector<SqlParameterReference> parameters;  // in source order
  std::vector<SqlParameterValue> values;
};

}  // namespace ondrel::sql_parameters
