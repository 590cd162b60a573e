#pragma once
// The query parameters of planned statements: each placeholder occurrence with the name that ties
// equal placeholders into one parameter, the label the page shows, and hints for the input field.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/sql_text/sql_dialect.hpp"

namespace ondrel::sql_text {

struct DetectedParameter {
  // "$" and the number; "?" and its running number across the whole script; "@" and the lower-cased
  // variable name; or ":name" as written.
  std::string name;
  std::string label;                     // what the page shows and messages quote
  std::optional<std::string> cast_type;  // PostgreSQL "::type" written right after it, lower-cased
  std::size_t start = 0;                 // bytes of the statement's sql, end exclusive
  std::size_t end = 0;
  bool numeric = false;  // its place asks for a number (LIMIT ?, TOP (@n), $1::int)

  friend bool operator==(const DetectedParameter&, const DetectedParameter&) = default;
};

// One list per statement, in source order. `script` is the whole text the statements were split
// from: SQL Server variables DECLAREd anywhere in it are the script's own, not parameters.
// Statements that begin with DO, ALTER, CREATE, PREPARE or DEALLOCATE hold no parameters (their
// placeholders belong to a body or a prepared text).
std::vector<std::vector<DetectedParameter>> detect_sql_parameters(std::span<const std::string_view> statements,
                                                                  std::string_view script, SqlDialect dialect);

// True for the PostgreSQL type names whose values are numbers (int4, numeric, double, ...).
bool is_numeric_type_name(std::string_view type_name) noexcept;

}  // namespace ondrel::sql_text
