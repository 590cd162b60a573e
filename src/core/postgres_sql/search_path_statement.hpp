#pragma once
// The search path an editor's session runs with: its default schema first, then the user's own
// schema, public and every other schema of the database, so unqualified names resolve as the
// editor shows them.

#include <optional>
#include <string>
#include <vector>

namespace ondrel::postgres_sql {

// "SET search_path TO " and the entries joined by ", ": the default schema quoted (when given),
// "$user" quoted, public unquoted unless it is the default schema, then each listed schema quoted
// in list order, skipping public and the default schema. Inner double quotes are doubled.
std::string build_search_path_statement(const std::vector<std::string>& schemas,
                                        const std::optional<std::string>& default_schema);

}  // namespace ondrel::postgres_sql
