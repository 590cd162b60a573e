#pragma once
// One script text from a run's statements, as an editor run sends them and the query history
// records them.

#include <string>
#include <string_view>
#include <vector>

namespace ondrel::sql_scripts {

// One statement: its text trimmed, nothing added. Several: each trimmed and ended with ";" (unless
// it already ends with one), joined with a line feed. No statements: the empty text.
std::string join_statement_texts(const std::vector<std::string_view>& statements);

}  // namespace ondrel::sql_scripts
