#include "core/sql_text/split_errors.hpp"

namespace ondrel::sql_text {

AppError choose_complete_statement() {
  return AppError(ErrorCode::sql_invalid_scope, "Choose a complete SQL statement or script to run.");
}

AppError invalid_scope(const char* message) { return AppError::with_constant(ErrorCode::sql_invalid_scope, message); }

AppError nul_character_refusal() {
  return AppError(ErrorCode::sql_invalid_scope,
                  "The SQL contains a NUL character (U+0000), which this database cannot read in statement text. "
                  "Remove it and run again; it often comes from text pasted out of a binary file.");
}

}  // namespace ondrel::sql_text
