#include "core/sql_text/identifier_quoting.hpp"

namespace ondrel::sql_text {

std::string quote_identifier(std::string_view name) { return quote_identifier(name, IdentifierQuotes::double_quotes); }

std::string quote_identifier(std::string_view name, IdentifierQuotes quotes) {
  const char open = quotes == IdentifierQuotes::backticks ? '`' : quotes == IdentifierQuotes::brackets ? '[' : '"';
  const char close = quotes == IdentifierQuotes::backticks ? '`' : quotes == IdentifierQuotes::brackets ? ']' : '"';
  std::string quoted(1, open);
  quoted.reserve(name.size() + 2);
  for (const char c : name) {
    if (c == close) quoted += close;
    quoted += c;
  }
  quoted += close;
  return quoted;
}

std::string quote_qualified_name(std::string_view schema, std::string_view name) {
  return quote_identifier(schema) + "." + quote_identifier(name);
}

std::string join_sql_list(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out.append(separator);
    out += items[i];
  }
  return out;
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
