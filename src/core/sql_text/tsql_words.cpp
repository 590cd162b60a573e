#include "core/sql_text/tsql_words.hpp"

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "core/sql_text/text_scan.hpp"

namespace ondrel::sql_text {
namespace {

// The length of a word character at `at`, or 0 when the character there ends a word.
std::size_t word_char_length(std::string_view sql, std::size_t at, bool first) {
  const auto c = static_cast<unsigned char>(sql[at]);
  if (c < 0x80) {
    const bool word = scan::is_ascii_letter(c) || scan::is_ascii_digit(c) || c == '@' || c == '_' ||
                      (!first && (c == '#' || c == '$'));
    return word ? 1 : 0;
  }
  const std::size_t length = utf8::scalar_length_at(sql, at);
  return utf8::is_white_space(utf8::scalar_at(sql, at)) ? 0 : length;
}

}  // namespace

std::vector<std::string> tsql_words(std::string_view sql) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < sql.size()) {
    const auto c = static_cast<unsigned char>(sql[i]);
    if (c == '-' && scan::byte_at(sql, i + 1) == '-') {
      i = scan::next_line_feed(sql, i);
    } else if (c == '/' && scan::byte_at(sql, i + 1) == '*') {
      i = scan::block_comment_end(sql, i, false).end;
    } else if (c == '\'' || c == '"' || c == '[') {
      i = scan::quoted_run_end(sql, i, c == '[' ? ']' : c, true, false).end;
    } else if (const std::size_t n = word_char_length(sql, i, true); n > 0) {
      const std::size_t start = i;
      i += n;
      while (i < sql.size()) {
        const std::size_t more = word_char_length(sql, i, false);
        if (more == 0) break;
        i += more;
      }
      words.push_back(ascii::to_upper(sql.substr(start, i - start)));
    } else {
      i += c < 0x80 ? 1 : std::max<std::size_t>(1, utf8::scalar_length_at(sql, i));
    }
  }
  return words;
}

bool tsql_mentions_use(std::string_view sql) {
  for (const std::string& word : tsql_words(sql)) {
    if (word == "USE") return true;
  }
  return false;
}

bool tsql_transaction_left_open(bool open_before, std::span<const std::string_view> statements) {
  bool open = open_before;
  for (const std::string_view statement : statements) {
    const std::vector<std::string> words = tsql_words(statement);
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (words[i] == "COMMIT" || words[i] == "ROLLBACK") open = false;
      if (words[i] == "BEGIN" && i + 1 < words.size() &&
          (words[i + 1] == "TRAN" || words[i + 1] == "TRANSACTION" || words[i + 1] == "DISTRIBUTED")) {
        open = true;
      }
    }
  }
  return open;
}

}  // namespace ondrel::sql_text
