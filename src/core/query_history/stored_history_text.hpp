#pragma once
// The SQL text the query history keeps for a run: trimmed, with its secrets redacted and cut to a
// size the history list can show.

#include <string>
#include <string_view>

#include "core/sql_text/sql_dialect.hpp"

namespace ondrel::query_history {

inline constexpr std::size_t kHistoryRedactionLimitBytes = 2'097'152;
inline constexpr std::size_t kHistoryTextLimitCharacters = 16'384;

// Trimmed; the first 2 MiB redacted for `dialect` (every literal masked when a password keyword
// appears past that point), trimmed again and cut to its first 16,384 characters.
std::string stored_history_sql_text(std::string_view sql, sql_text::SqlDialect dialect);

}  // namespace ondrel::query_history
