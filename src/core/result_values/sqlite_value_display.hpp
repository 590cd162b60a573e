#pragma once
// How a SQLite result value becomes a display cell.

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "core/result_values/sql_value.hpp"

namespace ondrel::result_values {

// NULL: null. INTEGER: number. REAL: number, or text "NaN", "Inf", "-Inf" when not finite.
// TEXT: text, unavailable when longer than `cap` bytes or not valid UTF-8. BLOB: text "0x" and
// two lower-case hex digits a byte, unavailable when the blob (not its hex) is longer than `cap`.
SqlValue sqlite_value_cell(sqlite3_value* value, std::uint64_t cap);

// The shortest text that reads back to the same double: plain decimal for 0 and magnitudes in
// [1e-6, 1e21), otherwise mantissa and exponent ("1e+21", "1.5e-7"). NaN gives "NaN", the
// infinities "inf" and "-inf".
std::string sqlite_real_text(double value);

}  // namespace ondrel::result_values
