#pragma once

#include <cstddef>
#include <string>

namespace ondrel::app_services {

// n question marks joined by ", " ("?, ?, ?" for 3; empty for 0).
std::string sql_placeholder_list(std::size_t count);

}  // namespace ondrel::app_services
