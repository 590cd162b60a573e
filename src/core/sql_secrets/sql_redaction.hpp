#pragma once
// Removes passwords, keys and credentials from SQL text before it is stored, shown or handed on.
// Lexical only: nothing is executed or parsed, and every text yields a text.

#include <string>
#include <string_view>

#include "core/sql_secrets/sql_tokenizer.hpp"

namespace ondrel::sql_secrets {

inline constexpr std::string_view kRedacted = "<redacted>";

// The redacted text: a view of the caller's input when nothing was replaced (no copy), otherwise
// a new text. The view lives as long as the input.
class RedactedSql {
 public:
  static RedactedSql unchanged(std::string_view input) { return RedactedSql(input); }
  static RedactedSql replaced(std::string text) { return RedactedSql(std::move(text)); }

  bool changed() const noexcept { return changed_; }
  std::string_view text() const noexcept { return changed_ ? std::string_view(rewritten_) : original_; }
  std::string into_string() && { return changed_ ? std::move(rewritten_) : std::string(original_); }

 private:
  explicit RedactedSql(std::string_view input) : original_(input) {}
  explicit RedactedSql(std::string text) : rewritten_(std::move(text)), changed_(true) {}

  std::string_view original_;
  std::string rewritten_;
  bool changed_ = false;
};

// `depth` is 0 for callers; nested SQL inside literals is followed to depth 3. `mask_all_literals`
// replaces every non-empty literal that holds no password keyword.
RedactedSql redact_sql_secrets(std::string_view sql, SqlDialect dialect, unsigned depth = 0,
                               bool mask_all_literals = false);

}  // namespace ondrel::sql_secrets
