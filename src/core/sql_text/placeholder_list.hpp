#pragma once
// Placeholder lists for statements with a variable number of bound values (IN lists).

#include <cstddef>
#include <string>

namespace ondrel::sql_text {

// n question marks joined by ", " ("?, ?, ?" for 3; empty for 0).
std::string sql_placeholder_list(std::size_t count);

}  // namespace ondrel::sql_text
