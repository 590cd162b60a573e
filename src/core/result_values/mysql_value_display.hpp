#pragma once
// MySQL and MariaDB result values as the page shows them.

#include <cstdint>

#include "core/result_values/sql_value.hpp"
#include "mywire/messages.hpp"
#include "mywire/value.hpp"

namespace ondrel::result_values {

// NULL is null. Text, decimal and byte values over `limit` raw bytes are unavailable (tested
// before anything is copied); a binary column (BIT, GEOMETRY, or the binary character set on the
// VARCHAR, BLOB and STRING types) shows "0x" and lower-case digits; other bytes must be UTF-8 and
// become a number, JSON or text by the column's type, unchanged. Integers and floats are numbers
// (floats in their shortest round-trip digits, never with an exponent); dates always show a time
// ("YYYY-MM-DD HH:MM:SS.ffffff"); TIME shows its total hours ("-26:03:04.000000").
SqlValue mysql_value_for_display(const mywire::Value& value, const mywire::Column& column, std::uint64_t limit);

}  // namespace ondrel::result_values
