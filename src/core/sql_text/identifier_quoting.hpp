#pragma once
// Quoting identifiers for the SQL the application builds itself.

#include <string>
#include <string_view>
#include <vector>

namespace ondrel::sql_text {

// The name as a quoted SQL identifier (inner double quotes doubled); PostgreSQL and SQLite read it
// the same way.
std::string quote_identifier(std::string_view name);

// How each engine quotes an identifier: double quotes (PostgreSQL, SQLite), backticks (MySQL,
// MariaDB) or square brackets (SQL Server); the closing quote inside the name is doubled.
enum class IdentifierQuotes : unsigned char { double_quotes, backticks, brackets };
std::string quote_identifier(std::string_view name, IdentifierQuotes quotes);

// The schema and the name, each double-quoted, joined by ".".
std::string quote_qualified_name(std::string_view schema, std::string_view name);

// The pieces of a SQL list joined with `separator` (", ", " AND ").
std::string join_sql_list(const std::vector<std::string>& items, std::string_view separator);

// Each name as a PostgreSQL quoted identifier (inner double quotes doubled), in order.
std::vector<std::string> quote_postgres_identifiers(const std::vector<std::string>& names);
// The same, each followed by "::text".
std::vector<std::string> quote_postgres_identifiers_as_text(const std::vector<std::string>& names);

}  // namespace ondrel::sql_text
