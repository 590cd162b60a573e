#include "core/result_values/mysql_value_display.hpp"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/overloaded.hpp"
#include "base/utf8.hpp"
#include "core/result_values/row_display_budget.hpp"
#include "core/value_text/hex_text.hpp"

namespace ondrel::result_values {
namespace {

using mywire::ColumnType;

// Decided by the column, not by how the client decoded the cell: BIT and GEOMETRY always, the
// binary character set only on the string and blob types.
bool is_binary_column(const mywire::Column& column) noexcept {
  if (column.type == ColumnType::bit || column.type == ColumnType::geometry) return true;
  if (!column.is_binary()) return false;
  switch (column.type) {
    case ColumnType::varchar:
    case ColumnType::tiny_blob:
    case ColumnType::medium_blob:
    case ColumnType::long_blob:
    case ColumnType::blob:
    case ColumnType::var_string:
    case ColumnType::string: return true;
    default: return false;
  }
}

bool is_numeric_column(ColumnType type) noexcept {
  switch (type) {
    case ColumnType::decimal:
    case ColumnType::tiny:
    case ColumnType::short_:
    case ColumnType::long_:
    case ColumnType::float_:
    case ColumnType::double_:
    case ColumnType::longlong:
    case ColumnType::int24:
    case ColumnType::year:
    case ColumnType::newdecimal: return true;
    default: return false;
  }
}

SqlValue bytes_for_display(std::string_view bytes, const mywire::Column& column, std::uint64_t limit) {
  if (over_value_limit(bytes.size(), limit)) return SqlValue::unavailable(std::string(kOverDisplayLimitReason));
  if (is_binary_column(column)) return SqlValue::text(value_text::hex_encode_append("0x", bytes));
  if (!utf8::is_valid(bytes)) return SqlValue::unavailable(std::string(kNotUtf8Reason));
  if (is_numeric_column(column.type)) return SqlValue::number(std::string(bytes));
  if (column.type == ColumnType::json) return SqlValue::json(std::string(bytes));
  return SqlValue::text(std::string(bytes));
}

template <class Float>
SqlValue float_for_display(Float value) {
  // The shortest round-trip digits in fixed notation: at most 309 integer digits, or about 330
  // characters for the smallest subnormals.
  char buffer[512];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return SqlValue::number(std::string(buffer, written.ptr));
}

std::string two(unsigned value) {
  const char out[2] = {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
  return std::string(out, 2);
}

std::string padded(std::uint64_t value, int width) {
  char out[24];
  const int n = std::snprintf(out, sizeof out, "%0*llu", width, static_cast<unsigned long long>(value));
  return std::string(out, static_cast<std::size_t>(n));
}

std::string date_text(const mywire::Date& d) { return padded(d.year, 4) + "-" + two(d.month) + "-" + two(d.day); }

std::string datetime_text(const mywire::DateTime& v) {
  return date_text(v.date) + " " + two(v.hour) + ":" + two(v.minute) + ":" + two(v.second) + "." +
         padded(v.microsecond, 6);
}

std::string time_text(const mywire::Time& v) {
  return std::string(v.negative ? "-" : "") + std::to_string(v.hours) + ":" + two(v.minute) + ":" + two(v.second) +
         "." + padded(v.microsecond, 6);
}

}  // namespace

SqlValue mysql_value_for_display(const mywire::Value& value, const mywire::Column& column, std::uint64_t limit) {
  return std::visit(Overloaded{
                        [](mywire::Null) { return SqlValue::null(); },
                        [](std::int64_t v) { return SqlValue::number(std::to_string(v)); },
                        [](std::uint64_t v) { return SqlValue::number(std::to_string(v)); },
                        [](float v) { return float_for_display(v); },
                        [](double v) { return float_for_display(v); },
                        [&](mywire::Decimal v) { return bytes_for_display(v.value, column, limit); },
                        [&](mywire::Text v) { return bytes_for_display(v.value, column, limit); },
                        [&](mywire::Bytes v) { return bytes_for_display(v.value, column, limit); },
                        // A DATE column still shows a time, so every date reads the same way.
                        [](const mywire::Date& v) { return SqlValue::text(date_text(v) + " 00:00:00.000000"); },
                        [](const mywire::DateTime& v) { return SqlValue::text(datetime_text(v)); },
                        [](const mywire::Time& v) { return SqlValue::text(time_text(v)); },
                    },
                    value);
}

}  // namespace ondrel::result_values
