#pragma once
// The verdict on one MySQL or MariaDB statement from its words and text.

#include <span>
#include <string_view>

#include "core/sql_text/statement_records.hpp"

namespace ondrel::sql_text {

// The words carry the splitter's two additions: SIDE_EFFECT for every ":=" and "INSERT(" /
// "REPLACE(" for the string functions of those names.
StatementVerdict classify_mysql_statement(std::span<const StatementWord> words, std::string_view sql);

// True when the text is SET followed only by assignments of user variables ("@name = ...", never
// "@@"), the items split at commas outside quotes and parentheses.
bool is_user_variable_assignment(std::string_view sql);

}  // namespace ondrel::sql_text
