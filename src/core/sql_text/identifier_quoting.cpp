#include "core/sql_text/identifier_quoting.hpp"

namespace ondrel::sql_text {

std::string quote_identifier(std::string_view name) {
  std::string quoted = "\"";
  for (const char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::vector<std::string> quote_postgres_identifiers(const std::vector<std::string>& names) {
  std::vector<std::string> quoted;
  quoted.reserve(names.size());
  for (const auto& name : names) quoted.push_back(quote_identifier(name));
  return quoted;
}

std::vector<std::string> quote_postgres_identifiers_as_text(const std::vector<std::string>& names) {
  std::vector<std::string> quoted = quote_postgres_identifiers(names);
  for (auto& name : quoted) name += "::text";
  return quoted;
}

}  // namespace ondrel::sql_text
