#pragma once
// Which statements of a split editor text a run keeps: all of them, or the one at the cursor.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/expected.hpp"
#include "contracts/error.hpp"
#include "core/sql_text/statement_records.hpp"

namespace ondrel::sql_text {

// "selection" and "script" keep every statement. "currentStatement" keeps the first statement whose
// offsets enclose the cursor (both ends inside); else the last one ending before the cursor when
// only white space and at most one ";" lie between; else none, which is an empty plan, not an
// error. The cursor counts UTF-16 code units of `text`.
Expected<std::vector<SplitStatement>, AppError> select_statements_in_scope(std::string_view text,
                                                                           std::vector<SplitStatement> statements,
                                                                           SqlExecutionScope scope,
                                                                           std::optional<std::uint64_t> cursor);

}  // namespace ondrel::sql_text
