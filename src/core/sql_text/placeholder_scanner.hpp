#pragma once
// A small lexical scan that finds placeholders only where the engine would see them: never inside
// comments, strings, quoted names, dollar-quoted bodies or numbers. It reports words, placeholders
// and single punctuation characters, which is all parameter detection needs.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/sql_text/sql_dialect.hpp"

namespace ondrel::sql_text {

enum class ParameterTokenKind : std::uint8_t { Word, Placeholder, Punctuation };

struct ParameterToken {
  ParameterTokenKind kind = ParameterTokenKind::Punctuation;
  std::size_t start = 0;  // bytes of the scanned text, end exclusive
  std::size_t end = 0;
  char punctuation = '\0';  // for punctuation: the character
};

// Placeholders by dialect: "$1" (PostgreSQL), "?" (MySQL; SQLite's bare "?"), "@name" (SQL Server)
// and ":name" (every dialect). Unclosed strings, names, comments and dollar quotes run to the end of
// the text. Never fails.
std::vector<ParameterToken> scan_parameter_tokens(std::string_view text, SqlDialect dialect);

}  // namespace ondrel::sql_text
