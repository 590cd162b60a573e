#pragma once
// Reading one string-literal token and the words around it.

#include <optional>
#include <string>
#include <string_view>

#include "core/sql_secrets/sql_tokenizer.hpp"

namespace ondrel::sql_secrets {

struct LiteralParts {
  std::string_view opening;  // prefix letters and opening quote, or the whole opening dollar tag
  std::string content;       // quoting undone
  std::string_view closing;  // empty when the literal is not terminated
  std::optional<char> quote;  // absent for a dollar-quoted literal
};

LiteralParts parse_sql_string_literal(std::string_view token_text, bool backslash_escapes);

// True when `text`, without trailing white space, "=", "(" and "'", ends in PASSWORD (ASCII case
// folded).
bool ends_with_password_keyword(std::string_view text);

// A word's text, or a quoted identifier's text without its outer quotes, upper-cased (ASCII).
std::optional<std::string> token_word_upper(std::string_view sql, const SqlToken& token);

}  // namespace ondrel::sql_secrets
