#include "core/sql_run_feedback/error_position.hpp"

#include <limits>

#include "base/utf8.hpp"

namespace ondrel::sql_run_feedback {
namespace {

// True when `at` is the first byte of a character (or the end of the text).
bool on_character_boundary(std::string_view text, std::size_t at) {
  std::size_t i = 0;
  while (i < at) i += utf8::scalar_length_at(text, i);
  return i == at;
}

std::uint64_t utf16_units(std::string_view text, std::size_t from, std::size_t to) {
  std::uint64_t units = 0;
  for (std::size_t i = from; i < to;) {
    const std::size_t length = utf8::scalar_length_at(text, i);
    units += length == 4 ? 2 : 1;
    i += length;
  }
  return units;
}

// The byte offset of the first character that is neither white space nor part of a comment;
// 0 when nothing else remains.
std::size_t significant_start(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (utf8::is_white_space(utf8::scalar_at(text, i))) {
      i += utf8::scalar_length_at(text, i);
    } else if (text.compare(i, 2, "--") == 0) {
      const std::size_t line_feed = text.find('\n', i + 2);
      i = line_feed == std::string_view::npos ? text.size() : line_feed + 1;
    } else if (text.compare(i, 2, "/*") == 0) {
      const std::size_t close = text.find("*/", i + 2);
      i = close == std::string_view::npos ? text.size() : close + 2;
    } else {
      return i;
    }
  }
  return 0;
}

}  // namespace

std::optional<std::uint64_t> utf16_position_in_statement(std::string_view statement, std::uint64_t start_offset,
                                                         std::size_t byte_position) {
  if (byte_position > statement.size() || !on_character_boundary(statement, byte_position)) return std::nullopt;
  const std::size_t anchor = significant_start(statement);
  if (byte_position <= anchor) return start_offset;
  return start_offset + utf16_units(statement, anchor, byte_position);
}

std::optional<sql_run::SqlStatementError> sql_statement_line_position(std::string_view statement,
                                                                      std::uint64_t start_offset, std::uint32_t line) {
  if (line == 0) return std::nullopt;
  std::size_t line_start = 0;
  for (std::uint32_t n = 1; n < line; ++n) {
    const std::size_t line_feed = statement.find('\n', line_start);
    if (line_feed == std::string_view::npos) return std::nullopt;
    line_start = line_feed + 1;
  }
  const std::size_t first = statement.find_first_not_of(" \t\r\n", line_start);
  sql_run::SqlStatementError detail;
  detail.offset = utf16_position_in_statement(statement, start_offset,
                                              first == std::string_view::npos ? line_start : first);
  return detail;
}

std::optional<StatementErrorFeedback> statement_error_feedback(const std::optional<ServerErrorAt>& error,
                                                               std::string_view statement, std::uint64_t start_offset) {
  if (!error) return std::nullopt;
  StatementErrorFeedback feedback{error->message, {}};
  if (error->byte_position < 0) return feedback;
  const auto at = static_cast<std::size_t>(error->byte_position);
  if (at > statement.size() || !on_character_boundary(statement, at)) return feedback;
  feedback.error.offset = utf16_position_in_statement(statement, start_offset, at);
  const std::uint64_t characters = utf8::count_scalars(statement.substr(0, at)) + 1;
  if (characters <= std::numeric_limits<std::uint32_t>::max()) {
    feedback.error.position = static_cast<std::uint32_t>(characters);
  }
  return feedback;
}

std::string format_server_message(std::string_view severity, std::string_view message,
                                  const std::optional<std::string>& detail, const std::optional<std::string>& hint) {
  std::string text;
  text.append(severity).append(": ").append(message);
  if (detail) text.append("\nDETAIL: ").append(*detail);
  if (hint) text.append("\nHINT: ").append(*hint);
  return text;
}

}  // namespace ondrel::sql_run_feedback
