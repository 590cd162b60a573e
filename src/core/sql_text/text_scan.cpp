#include "core/sql_text/text_scan.hpp"

#include <utility>

#include "base/ascii.hpp"
#include "base/utf8.hpp"

namespace ondrel::sql_text::scan {

bool has_at_ascii_ci(std::string_view text, std::size_t at, std::string_view word) noexcept {
  if (at > text.size() || text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (ascii::to_upper(text[at + i]) != ascii::to_upper(word[i])) {
      return false;
    }
  }
  return true;
}

RunEnd quoted_run_end(std::string_view text, std::size_t open, unsigned char close, bool doubled, bool backslash) noexcept {
  std::size_t i = open + 1;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (backslash && c == '\\') {
      i += 2;
      continue;
    }
    if (c == close) {
      if (doubled && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == close) {
        i += 2;
        continue;
      }
      return {i + 1, true};
    }
    ++i;
  }
  return {text.size(), false};
}

RunEnd block_comment_end(std::string_view text, std::size_t open, bool nested) noexcept {
  std::size_t i = open + 2;
  std::size_t level = 1;
  while (i + 1 < text.size()) {
    if (text[i] == '*' && text[i + 1] == '/') {
      i += 2;
      if (--level == 0) return {i, true};
      continue;
    }
    if (nested && text[i] == '/' && text[i + 1] == '*') {
      i += 2;
      ++level;
      continue;
    }
    ++i;
  }
  return {text.size(), false};
}

std::optional<RunEnd> space_or_comment_end(std::string_view text, std::size_t at, bool nested_comments) noexcept {
  const unsigned char c = byte_at(text, at);
  if (is_space(c)) return RunEnd{at + 1, true};
  if (at + 1 >= text.size()) return std::nullopt;
  if (c == '-' && text[at + 1] == '-') return RunEnd{next_line_feed(text, at + 2), true};
  if (c == '/' && text[at + 1] == '*') return block_comment_end(text, at, nested_comments);
  return std::nullopt;
}

bool next_non_space_is(std::string_view text, std::size_t from, unsigned char c) noexcept {
  while (from < text.size() && is_space(byte_at(text, from))) ++from;
  return from < text.size() && byte_at(text, from) == c;
}

std::size_t next_line_feed(std::string_view text, std::size_t from) noexcept {
  const std::size_t at = text.find('\n', from);
  return at == std::string_view::npos ? text.size() : at;
}

std::uint64_t Utf16Counter::offset_at(std::size_t byte) noexcept {
  if (byte > text_.size()) byte = text_.size();
  while (byte_ < byte) {
    if (static_cast<unsigned char>(text_[byte_]) < 0x80) {
      ++byte_;
      ++units_;
      continue;
    }
    const std::size_t length = utf8::scalar_length_at(text_, byte_);
    units_ += length == 4 ? 2 : 1;
    byte_ += length;
  }
  return units_;
}

SplitStatement make_split_statement(std::string_view text, Utf16Counter& offsets, std::size_t sql_begin,
                                    std::size_t first_byte, std::size_t end, StatementVerdict verdict) {
  SplitStatement statement;
  statement.sql = std::string(text.substr(sql_begin, end - sql_begin));
  statement.sql_byte_start = sql_begin;
  statement.start_offset = offsets.offset_at(first_byte);
  statement.end_offset = offsets.offset_at(end);
  statement.safety = verdict.safety;
  statement.reason = std::move(verdict.reason);
  return statement;
}

}  // namespace ondrel::sql_text::scan
