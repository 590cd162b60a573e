#pragma once
// The SQL expressions of a generated Drizzle schema (column defaults, generated columns).

#include <string>
#include <string_view>

namespace ondrel::type_generation {

// A Drizzle sql template for a default or generated-column expression: sql`...` with backslashes,
// backticks and "${" escaped (backslashes first, so the added ones are not doubled again).
std::string drizzle_sql_template(std::string_view expression);

}  // namespace ondrel::type_generation
