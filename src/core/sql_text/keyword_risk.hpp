#pragma once
// The keyword rules every engine's classifier asks first: statements whose effect their leading
// words decide (DROP, ALTER, GRANT, REVOKE, RENAME, CREATE, COMMENT, TRUNCATE).

#include <optional>
#include <span>

#include "core/sql_text/sql_dialect.hpp"
#include "core/sql_text/statement_records.hpp"

namespace ondrel::sql_text {

// The words are upper-cased, in text order. No answer leaves the statement to the engine's own
// rules; an answer is never ReadOnly.
std::optional<StatementVerdict> classify_statement_risk(std::span<const StatementWord> words, SqlDialect dialect);

// True when the words hold INHERITS, or PARTITION directly followed by OF.
bool declares_attached_table(std::span<const StatementWord> words) noexcept;

// True when some word is WHERE standing outside all parentheses.
bool next_where_keyword(std::span<const StatementWord> words) noexcept;

}  // namespace ondrel::sql_text
