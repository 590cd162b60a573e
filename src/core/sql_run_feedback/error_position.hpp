#pragma once
// Where in the editor text a statement's error lies. Editor positions count UTF-16 code units from
// the start of the editor text (the page's unit); positions inside a statement are UTF-8 bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/sql_run/run_messages.hpp"

namespace ondrel::sql_run_feedback {

// The editor position of `byte_position` in the statement text, counted from the statement's
// first significant character (after white space and comments), which sits at `start_offset`.
// None when the byte position is past the end or inside a character.
std::optional<std::uint64_t> utf16_position_in_statement(std::string_view statement, std::uint64_t start_offset,
                                                         std::size_t byte_position);

// An error detail pointing at the first non-blank character of 1-based `line`; none for line 0 or
// a line the statement does not have.
std::optional<sql_run::SqlStatementError> sql_statement_line_position(std::string_view statement,
                                                                      std::uint64_t start_offset, std::uint32_t line);

struct ServerErrorAt {
  std::string message;
  std::int32_t byte_position = -1;  // negative: none
};

struct StatementErrorFeedback {
  std::string message;
  sql_run::SqlStatementError error;  // offset and position only
};

// Nothing without an error; otherwise its message with the editor offset and the 1-based
// character position, both left out when the byte position is unusable.
std::optional<StatementErrorFeedback> statement_error_feedback(const std::optional<ServerErrorAt>& error,
                                                               std::string_view statement, std::uint64_t start_offset);

// "SEVERITY: message", then "\nDETAIL: ..." and "\nHINT: ..." where present.
std::string format_server_message(std::string_view severity, std::string_view message,
                                  const std::optional<std::string>& detail, const std::optional<std::string>& hint);

}  // namespace ondrel::sql_run_feedback
