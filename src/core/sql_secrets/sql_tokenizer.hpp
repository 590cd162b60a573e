#pragma once
// A lexical view of SQL text per dialect: enough to find string literals and the words around
// them, without parsing. Unterminated constructs run to the end of the text.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/sql_text/sql_dialect.hpp"

namespace ondrel::sql_secrets {

using sql_text::SqlDialect;
using sql_text::sql_dialect_for_engine;

enum class SqlTokenKind : std::uint8_t { Word, QuotedIdentifier, StringLiteral, Punctuation, NumberOrParameter };

struct SqlToken {
  std::size_t start = 0;
  std::size_t end = 0;  // exclusive
  SqlTokenKind kind = SqlTokenKind::Punctuation;
  unsigned char first = 0;
};

// A comment's byte range, delimiters included (a line comment includes its line feed).
struct SqlComment {
  std::size_t start = 0;
  std::size_t end = 0;
};

struct SqlTokens {
  std::vector<SqlToken> tokens;
  std::vector<SqlComment> comments;
};

SqlTokens tokenize_sql(std::string_view text, SqlDialect dialect);

}  // namespace ondrel::sql_secrets
