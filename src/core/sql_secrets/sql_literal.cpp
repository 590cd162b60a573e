#include "core/sql_secrets/sql_literal.hpp"

#include "base/utf8.hpp"

namespace ondrel::sql_secrets {
namespace {

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

LiteralParts dollar_literal(std::string_view text) {
  LiteralParts parts;
  const std::size_t second = text.find('$', 1);
  if (second == std::string_view::npos) {
    parts.opening = text;
    return parts;
  }
  const std::string_view tag = text.substr(0, second + 1);
  parts.opening = tag;
  std::size_t content_end = text.size();
  if (text.size() >= 2 * tag.size() && text.ends_with(tag)) {
    content_end = text.size() - tag.size();
    parts.closing = text.substr(content_end);
  }
  parts.content.assign(text.substr(tag.size(), content_end - tag.size()));
  return parts;
}

}  // namespace

LiteralParts parse_sql_string_literal(std::string_view text, bool backslash_escapes) {
  if (text.starts_with('$')) return dollar_literal(text);
  const std::size_t open = text.find_first_of("'\"");
  LiteralParts parts;
  if (open == std::string_view::npos) {
    parts.content.assign(text);
    return parts;
  }
  const char quote = text[open];
  parts.quote = quote;
  parts.opening = text.substr(0, open + 1);
  const std::string_view prefix = text.substr(0, open);
  const bool escapes = backslash_escapes || prefix == "E" || prefix == "e";
  parts.content.reserve(text.size() - open);
  std::size_t i = open + 1;
  while (i < text.size()) {
    const char c = text[i];
    if (escapes && c == '\\') {
      if (i + 1 >= text.size()) {
        parts.content.push_back(c);
        ++i;
        continue;
      }
      if (text[i + 1] != quote) parts.content.push_back(c);
      parts.content.push_back(text[i + 1]);
      i += 2;
      continue;
    }
    if (c == quote) {
      if (i + 1 < text.size() && text[i + 1] == quote) {
        parts.content.push_back(quote);
        i += 2;
        continue;
      }
      parts.closing = text.substr(i, 1);
      break;
    }
    parts.content.push_back(c);
    ++i;
  }
  return parts;
}

bool ends_with_password_keyword(std::string_view text) {
  // The end of the last character that is not trailing noise.
  std::size_t kept_end = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t length = utf8::scalar_length_at(text, i);
    const char32_t c = utf8::scalar_at(text, i);
    i += length;
    if (!(utf8::is_white_space(c) || c == U'=' || c == U'(' || c == U'\'')) kept_end = i;
  }
  constexpr std::string_view keyword = "PASSWORD";
  if (kept_end < keyword.size()) return false;
  const std::string_view tail = text.substr(kept_end - keyword.size(), keyword.size());
  for (std::size_t k = 0; k < keyword.size(); ++k) {
    if (ascii_upper(tail[k]) != keyword[k]) return false;
  }
  return true;
}

std::optional<std::string> token_word_upper(std::string_view sql, const SqlToken& token) {
  std::string_view text = sql.substr(token.start, token.end - token.start);
  if (token.kind == SqlTokenKind::QuotedIdentifier) {
    if (text.size() < 2) return std::nullopt;
    text = text.substr(1, text.size() - 2);
  } else if (token.kind != SqlTokenKind::Word) {
    return std::nullopt;
  }
  std::string upper(text);
  for (char& c : upper) c = ascii_upper(c);
  return upper;
}

}  // namespace ondrel::sql_secrets
