#include "core/small_utilities/sql_text_helpers.hpp"

#include "base/utf8.hpp"

namespace ondrel::utilities {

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

std::string drizzle_sql_template(std::string_view expression) {
  const std::string_view trimmed = utf8::trim_white_space(expression);
  std::string escaped;
  for (const char c : trimmed) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  std::string result = "sql`";
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] == '`') {
      result += "\\`";
    } else if (escaped[i] == '$' && i + 1 < escaped.size() && escaped[i + 1] == '{') {
      result += "\\${";
      ++i;
    } else {
      result += escaped[i];
    }
  }
  result += '`';
  return result;
}

bool is_store_package() {
  static const bool packaged = false;  // no package identity exists outside Windows
  return packaged;
}

}  // namespace ondrel::utilities
