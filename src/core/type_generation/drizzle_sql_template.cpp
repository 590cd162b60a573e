#include "core/type_generation/drizzle_sql_template.hpp"

#include "base/utf8.hpp"

namespace ondrel::type_generation {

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

}  // namespace ondrel::type_generation
