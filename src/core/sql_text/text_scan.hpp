#pragma once
// Byte-level pieces the dialect scanners share: character classes, quoted runs and comments, and
// the running count of UTF-16 code units that ties byte positions to the page's offsets.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/sql_text/statement_records.hpp"

namespace ondrel::sql_text::scan {

constexpr bool is_ascii_letter(unsigned char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_digit(unsigned char c) noexcept { return c >= '0' && c <= '9'; }
// Tab, line feed, form feed, carriage return and space: the white space every scanner skips.
constexpr bool is_space(unsigned char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

inline unsigned char byte_at(std::string_view text, std::size_t at) noexcept {
  return at < text.size() ? static_cast<unsigned char>(text[at]) : 0;
}

// True when `text` holds `word` at `at`, ASCII letters compared without case.
bool has_at_ascii_ci(std::string_view text, std::size_t at, std::string_view word) noexcept;

// Where a run that opened at `open` ends: just after its closing byte when `closed`, else the end of
// the text.
struct RunEnd {
  std::size_t end = 0;
  bool closed = false;
};

// A quoted run whose opening byte is at `open`. With `doubled`, the closing byte written twice
// stands for itself; with `backslash`, a backslash takes the next byte along.
RunEnd quoted_run_end(std::string_view text, std::size_t open, unsigned char close, bool doubled, bool backslash) noexcept;

// A "/*" comment at `open`. Nested: every inner "/*" needs its own "*/".
RunEnd block_comment_end(std::string_view text, std::size_t open, bool nested) noexcept;

// White space, a "--" comment (up to its line feed) or a "/*" comment at `at`, as most dialects
// read them: where it ends (`closed` false for a comment that never closes). None for any other
// byte.
std::optional<RunEnd> space_or_comment_end(std::string_view text, std::size_t at, bool nested_comments) noexcept;

// The first byte after `from` that is not white space is `c`.
bool next_non_space_is(std::string_view text, std::size_t from, unsigned char c) noexcept;

inline bool is_one_of(std::string_view word, std::initializer_list<std::string_view> list) noexcept {
  return std::find(list.begin(), list.end(), word) != list.end();
}

// Some word of the statement is one of `list`.
inline bool any_word(std::span<const StatementWord> words, std::initializer_list<std::string_view> list) noexcept {
  return std::any_of(words.begin(), words.end(), [&](const StatementWord& w) { return is_one_of(w.text, list); });
}

// The position of the next line feed at or after `from`, or the end of the text.
std::size_t next_line_feed(std::string_view text, std::size_t from) noexcept;

// Counts UTF-16 code units from the start of a text up to byte positions asked in rising order, so
// a whole split costs one pass. A malformed byte counts as one unit of its own.
class Utf16Counter {
 public:
  explicit Utf16Counter(std::string_view text) noexcept : text_(text) {}
  std::uint64_t offset_at(std::size_t byte) noexcept;

 private:
  std::string_view text_;
  std::size_t byte_ = 0;
  std::uint64_t units_ = 0;
};

// A statement record for the bytes [sql_begin, end) of `text`, its start offset at `first_byte`.
SplitStatement make_split_statement(std::string_view text, Utf16Counter& offsets, std::size_t sql_begin,
                                    std::size_t first_byte, std::size_t end, StatementVerdict verdict);

}  // namespace ondrel::sql_text::scan
