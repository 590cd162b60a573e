#include "core/sql_text/read_only_query.hpp"

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "core/sql_text/text_scan.hpp"

namespace ondrel::sql_text {

bool is_read_only_query(std::string_view sql, StatementSafety safety) noexcept {
  if (safety != StatementSafety::ReadOnly) return false;
  std::size_t i = 0;
  while (i < sql.size() && (sql[i] == '(' || utf8::is_white_space(utf8::scalar_at(sql, i)))) {
    i += utf8::scalar_length_at(sql, i);
  }
  std::size_t end = i;
  while (end < sql.size() && scan::is_ascii_letter(static_cast<unsigned char>(sql[end]))) ++end;
  const std::string_view word = sql.substr(i, end - i);
  if (word.size() > 6) return false;
  return ascii::equals_ignoring_case(word, "SELECT") || ascii::equals_ignoring_case(word, "WITH") ||
         ascii::equals_ignoring_case(word, "VALUES") || ascii::equals_ignoring_case(word, "TABLE");
}

}  // namespace ondrel::sql_text
