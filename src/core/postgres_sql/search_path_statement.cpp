#include "core/postgres_sql/search_path_statement.hpp"

#include "core/sql_text/identifier_quoting.hpp"

namespace ondrel::postgres_sql {

std::string build_search_path_statement(const std::vector<std::string>& schemas,
                                        const std::optional<std::string>& default_schema) {
  std::vector<std::string> entries;
  if (default_schema) entries.push_back(sql_text::quote_identifier(*default_schema));
  entries.push_back("\"$user\"");
  const bool public_is_default = default_schema && *default_schema == "public";
  if (!public_is_default) entries.push_back("public");
  for (const auto& schema : schemas) {
    if (schema == "public" || (default_schema && schema == *default_schema)) continue;
    entries.push_back(sql_text::quote_identifier(schema));
  }
  std::string statement = "SET search_path TO ";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) statement += ", ";
    statement += entries[i];
  }
  return statement;
}

}  // namespace ondrel::postgres_sql
