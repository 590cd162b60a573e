#pragma once
// T-SQL scripts cut into what the SQL Server editor runs one by one: batches at GO lines, and
// statements at semicolons outside parentheses and BEGIN … END / CASE … END blocks. A batch that
// declares variables or defines a module runs as one unit, since its statements need each other.

#include <string_view>
#include <vector>

#include "base/expected.hpp"
#include "contracts/error.hpp"
#include "core/sql_text/statement_records.hpp"

namespace ondrel::sql_text {

// Each statement's sql runs from its first significant character to the end of its last token (no
// trailing comment or semicolon). Fails with sql_invalid_scope for unfinished text, unbalanced
// parentheses, a GO with a repeat count, or no statement at all.
Expected<std::vector<SplitStatement>, AppError> split_sqlserver_batches(std::string_view text);

}  // namespace ondrel::sql_text
