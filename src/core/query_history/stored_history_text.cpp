#include "core/query_history/stored_history_text.hpp"

#include "base/utf8.hpp"
#include "core/sql_secrets/secret_patterns.hpp"
#include "core/sql_secrets/sql_redaction.hpp"

namespace ondrel::query_history {

std::string stored_history_sql_text(std::string_view sql, sql_text::SqlDialect dialect) {
  const std::string_view trimmed = utf8::trim_white_space(sql);
  std::size_t cut = std::min(trimmed.size(), kHistoryRedactionLimitBytes);
  // Back to the start of the character the limit falls in.
  while (cut > 0 && cut < trimmed.size() && (static_cast<unsigned char>(trimmed[cut]) & 0xC0) == 0x80) --cut;
  const std::string_view head = trimmed.substr(0, cut);
  const std::string_view tail = trimmed.substr(cut);
  // A secret past the redacted part cannot be located, so every literal of the head is masked.
  const bool mask_all = !tail.empty() && sql_secrets::pattern_matches(sql_secrets::SecretPattern::PasswordKeyword, tail);
  const auto redacted = sql_secrets::redact_sql_secrets(head, dialect, 0, mask_all);
  return std::string(utf8::first_scalars(utf8::trim_white_space(redacted.text()), kHistoryTextLimitCharacters));
}

}  // namespace ondrel::query_history
