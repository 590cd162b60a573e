#pragma once
// Small text builders other features hand SQL or code through.

#include <string>
#include <string_view>
#include <vector>

namespace ondrel::utilities {

// The name as a quoted SQL identifier (inner double quotes doubled); PostgreSQL and SQLite read it
// the same way.
std::string quote_identifier(std::string_view name);

// Each name as a PostgreSQL quoted identifier (inner double quotes doubled), in order.
std::vector<std::string> quote_postgres_identifiers(const std::vector<std::string>& names);
// The same, each followed by "::text".
std::vector<std::string> quote_postgres_identifiers_as_text(const std::vector<std::string>& names);

// A Drizzle sql template for a default or generated-column expression: sql`...` with backslashes,
// backticks and "${" escaped (backslashes first, so the added ones are not doubled again).
std::string drizzle_sql_template(std::string_view expression);

// Whether this process runs from the Microsoft Store package. Computed once per process; a Linux
// build never runs from it.
bool is_store_package();

}  // namespace ondrel::utilities
