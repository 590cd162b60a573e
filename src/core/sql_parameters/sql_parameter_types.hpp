#pragma once
// The parameters of SQL the user runs: where each placeholder sits in a statement's text, what the
// page shows for it, and the value bound to it before the run.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/sql_text/parameter_detection.hpp"

namespace ondrel::sql_parameters {

struct SqlNull {
  friend bool operator==(SqlNull, SqlNull) = default;
};

// A finite number that is no 64-bit integer, kept as the user wrote it (trimmed).
struct DecimalText {
  std::string text;
  friend bool operator==(const DecimalText&, const DecimalText&) = default;
};

// The value bound to a parameter: null, text, a 64-bit integer or a decimal.
using BoundParameterValue = std::variant<SqlNull, std::string, std::int64_t, DecimalText>;

// One placeholder occurrence. Occurrences with equal names (byte for byte) are one parameter and
// get one value.
struct SqlParameterReference {
  std::string name;       // "$1", "?1", "@lowercased", ":AsWritten"
  std::size_t start = 0;  // byte offsets into the statement's SQL text, end exclusive
  std::size_t end = 0;
  std::string label;                     // what the page shows and messages quote
  std::optional<std::string> cast_type;  // PostgreSQL: the lower-cased type after "::"
  bool numeric = false;                  // the place asks for a number
  std::optional<BoundParameterValue> bound;  // absent until values are bound
};

// An occurrence whose label is its name, with no cast, hint or value yet.
inline SqlParameterReference parameter_reference(std::string name, std::size_t start, std::size_t end) {
  SqlParameterReference reference;
  reference.label = name;
  reference.name = std::move(name);
  reference.start = start;
  reference.end = end;
  return reference;
}

// A value for the parameter of this name. A parameter without one counts as null.
struct NamedParameterValue {
  std::string name;
  BoundParameterValue value;
};

struct PreparedRun {
  std::string sql;
  std::vector<SqlParameterReference> parameters;  // in source order
  std::vector<NamedParameterValue> values;
};

// The occurrences the SQL text layer detected in one statement, unbound.
std::vector<SqlParameterReference> references_from_detected(const std::vector<sql_text::DetectedParameter>& detected);

// The value of each distinct name: the one bound to its first occurrence, null when unbound.
std::vector<NamedParameterValue> values_bound_to(const std::vector<SqlParameterReference>& references);

}  // namespace ondrel::sql_parameters
