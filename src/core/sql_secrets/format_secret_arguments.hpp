#pragma once
// Which value arguments of a PostgreSQL format() call follow "PASSWORD" in its format string.

#include <cstddef>
#include <string_view>
#include <vector>

namespace ondrel::sql_secrets {

// Sorted, without duplicates; index 0 is the first value argument after the format string.
std::vector<std::size_t> format_secret_arguments(std::string_view format_string);

}  // namespace ondrel::sql_secrets
