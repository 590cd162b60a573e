#pragma once
// Whether a planned statement is a plain query that answers rows, from its verdict and first word.

#include <string_view>

#include "core/sql_text/statement_records.hpp"

namespace ondrel::sql_text {

// True only for a ReadOnly statement whose first word (after white space and opening parentheses;
// comments are not skipped) is SELECT, WITH, VALUES or TABLE.
bool is_read_only_query(std::string_view sql, StatementSafety safety) noexcept;

}  // namespace ondrel::sql_text
