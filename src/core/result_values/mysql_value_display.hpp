#pragma once
// MySQL and MariaDB result values as the page shows them.

#include <cstdint>
#include <string>
#include <variant>

#include "core/result_values/sql_value.hpp"

namespace ondrel::result_values {

// Protocol column types and the binary character set, as the server describes a column.
namespace mysql_type {
inline constexpr std::uint8_t kDecimal = 0, kTiny = 1, kShort = 2, kLong = 3, kFloat = 4, kDouble = 5, kLongLong = 8,
                              kInt24 = 9, kYear = 13, kVarchar = 15, kBit = 16, kJson = 245, kNewDecimal = 246,
                              kTinyBlob = 249, kMediumBlob = 250, kLongBlob = 251, kBlob = 252, kVarString = 253,
                              kString = 254, kGeometry = 255;
}  // namespace mysql_type
inline constexpr std::uint16_t kMysqlBinaryCharset = 63;

struct MysqlColumnType {
  std::uint8_t type = mysql_type::kVarString;
  std::uint16_t charset = 0;
};

// A date or date and time (DATE, DATETIME, TIMESTAMP).
struct MysqlDateTime {
  std::uint16_t year = 0;
  std::uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::uint32_t microsecond = 0;
};

// A TIME value: a signed interval that may exceed one day.
struct MysqlTimeInterval {
  bool negative = false;
  std::uint32_t days = 0;
  std::uint8_t hours = 0, minutes = 0, seconds = 0;
  std::uint32_t microseconds = 0;
};

struct MysqlNull {};

// One value as the client decoded it: text-protocol values and strings arrive as bytes.
using MysqlValue =
    std::variant<MysqlNull, std::string, std::int64_t, std::uint64_t, float, double, MysqlDateTime, MysqlTimeInterval>;

// Bytes over `limit` (raw length, checked before anything is copied) are unavailable; binary
// columns (BIT, GEOMETRY, or the binary character set on VARCHAR/BLOB/STRING types) show "0x" and
// lower-case digits; other bytes must be UTF-8 and become number, json or text by column type,
// unchanged. Integers and floats are numbers (floats in their shortest round-trip digits, never an
// exponent); dates always show a time ("YYYY-MM-DD HH:MM:SS.ffffff"); TIME shows its total hours
// ("-26:03:04.000000").
SqlValue mysql_value_for_display(const MysqlValue& value, MysqlColumnType column, std::uint64_t limit);

}  // namespace ondrel::result_values
