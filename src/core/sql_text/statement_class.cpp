#include "core/sql_text/statement_class.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "core/sql_text/text_scan.hpp"

namespace ondrel::sql_text {
namespace {

// Letters and digits of any script continue a word. Characters outside ASCII count as letters
// unless they are white space: the label only compares words with ASCII keywords, and a text whose
// keyword touches a non-ASCII symbol is one the server rejects anyway.
bool is_word_scalar(std::string_view text, std::size_t at) {
  const auto c = static_cast<unsigned char>(text[at]);
  if (c < 0x80) return scan::is_ascii_letter(c) || scan::is_ascii_digit(c) || c == '_';
  return !utf8::is_white_space(utf8::scalar_at(text, at));
}

bool starts_word(std::string_view text, std::size_t at) {
  const auto c = static_cast<unsigned char>(text[at]);
  return c >= 0x80 ? is_word_scalar(text, at) : scan::is_ascii_letter(c) || c == '_';
}

std::size_t skip_to_after(std::string_view text, std::size_t from, std::string_view needle) {
  const std::size_t at = text.find(needle, from);
  return at == std::string_view::npos ? text.size() : at + needle.size();
}

// A "$tag$" opener at `at` (the tag may be empty): the length of the delimiter, or 0.
std::size_t dollar_tag_length(std::string_view text, std::size_t at) {
  std::size_t i = at + 1;
  while (i < text.size() && is_word_scalar(text, i)) i += utf8::scalar_length_at(text, i);
  return i < text.size() && text[i] == '$' ? i + 1 - at : 0;
}

std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (c == '-' && next == '-') {
      i = skip_to_after(text, i + 2, "\n");
    } else if (c == '/' && next == '*') {
      i = skip_to_after(text, i + 2, "*/");
    } else if (c == '\'' || c == '"' || c == '`') {
      i = skip_to_after(text, i + 1, std::string_view(&text[i], 1));
    } else if (c == '[') {
      i = skip_to_after(text, i + 1, "]");
    } else if (c == '$' && dollar_tag_length(text, i) != 0) {
      const std::size_t length = dollar_tag_length(text, i);
      i = skip_to_after(text, i + length, text.substr(i, length));
    } else if (starts_word(text, i)) {
      const std::size_t start = i;
      while (i < text.size() && is_word_scalar(text, i)) i += utf8::scalar_length_at(text, i);
      words.push_back(ascii::to_upper(text.substr(start, i - start)));
    } else {
      i += utf8::scalar_length_at(text, i);
    }
  }
  return words;
}

using scan::is_one_of;

}  // namespace

SqlStatementClass classify_statement_class(std::string_view sql) {
  const std::vector<std::string> words = words_of(sql);
  if (words.empty()) return SqlStatementClass::Other;
  const std::string& first = words.front();
  if (is_one_of(first, {"DROP", "ALTER", "GRANT", "CREATE", "RENAME", "REVOKE", "COMMENT", "REINDEX", "CLUSTER",
                        "REFRESH", "TRUNCATE"})) {
    return SqlStatementClass::Ddl;
  }
  if (is_one_of(first, {"MERGE", "INSERT", "UPDATE", "DELETE", "UPSERT", "REPLACE"})) return SqlStatementClass::Dml;
  if (first == "WITH" && words.size() > 1) {
    const bool writes = std::any_of(words.begin() + 1, words.end(), [](const std::string& w) {
      return is_one_of(w, {"INSERT", "UPDATE", "DELETE", "MERGE"});
    });
    return writes ? SqlStatementClass::Dml : SqlStatementClass::Other;
  }
  return SqlStatementClass::Other;
}

}  // namespace ondrel::sql_text
