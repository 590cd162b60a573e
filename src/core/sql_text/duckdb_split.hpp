#pragma once
// DuckDB text read with DuckDB's lexical rules (nested comments, dollar-quoted and escape strings,
// three kinds of brackets) and classified. This build opens no DuckDB files, so the splitter ends
// every call with a refusal; the collected statements serve tests and a later DuckDB engine.

#include <string_view>
#include <vector>

#include "base/expected.hpp"
#include "contracts/error.hpp"
#include "core/sql_text/statement_records.hpp"

namespace ondrel::sql_text {

// The statements as read, each from its first significant character to the end of its last
// significant element (no ";", no trailing comment). Fails only for a NUL character.
Expected<std::vector<SplitStatement>, AppError> collect_duckdb_statements(std::string_view text);

// Always an sql_invalid_scope refusal in this build: "Choose a complete SQL statement or script to
// run." when nothing was collected, otherwise the message that DuckDB may read the text differently.
Expected<std::vector<SplitStatement>, AppError> split_duckdb_statements(std::string_view text);

// True when EXPLAIN is followed by a letter, or by an option list of plain words without ANALYZE.
bool is_plain_duckdb_explain(std::string_view sql) noexcept;

}  // namespace ondrel::sql_text
