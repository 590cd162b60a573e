#pragma once
// SQL Server runs a statement with query parameters through sp_executesql, which fails (error 266)
// when the statement ends with a different number of open transactions than it began with. This
// check refuses such a statement before it runs unless its transaction control is provably
// balanced. A token-level reading, not a parse: it follows no GOTO target, procedure or dynamic SQL.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ondrel::sql_text {

// Reads, in order, the statements whose `has_parameters` flag is set; answers the complete user
// message for the first finding, or none.
struct ParameterizedStatement {
  std::string_view sql;
  bool has_parameters = false;
};

std::optional<std::string> check_parameterized_transaction_control(std::span<const ParameterizedStatement> statements);

}  // namespace ondrel::sql_text
