#pragma once
// SQLite text cut into statements where SQLite's own completeness test says a statement ends, so a
// trigger body with inner semicolons stays one statement.

#include <span>
#include <string_view>
#include <vector>

#include "base/expected.hpp"
#include "contracts/error.hpp"
#include "core/sql_text/statement_records.hpp"

namespace ondrel::sql_text {

// Each statement's sql runs from its first significant character through its ";" (the last one
// may have none and keeps what trails it). Fails with sql_invalid_scope for a NUL character,
// unfinished text or no statement.
Expected<std::vector<SplitStatement>, AppError> split_sqlite_statements(std::string_view text);

// The verdict on one SQLite statement from its tokens (upper-cased words and "=" with their depth)
// and its text.
StatementVerdict classify_sqlite_statement(std::span<const StatementWord> tokens, std::string_view sql);

}  // namespace ondrel::sql_text
