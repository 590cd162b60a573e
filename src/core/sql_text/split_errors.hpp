#pragma once
// The refusals the splitters share.

#include "contracts/error.hpp"

namespace ondrel::sql_text {

// sql_invalid_scope "Choose a complete SQL statement or script to run.": empty or unfinished text.
AppError choose_complete_statement();

// sql_invalid_scope with a constant message of the splitter's own.
AppError invalid_scope(const char* message);

// The refusal of a NUL byte in SQLite or DuckDB text.
AppError nul_character_refusal();

}  // namespace ondrel::sql_text
