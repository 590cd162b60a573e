#include "core/result_values/mysql_value_display.hpp"

#include <charconv>
#include <cstdio>
#include <string_view>

#include "base/utf8.hpp"
#include "core/result_values/row_display_budget.hpp"
#include "base/overloaded.hpp"
#include "core/value_text/hex_text.hpp"

namespace ondrel::result_values {
namespace {

bool is_binary_column(MysqlColumnType column) noexcept {
  using namespace mysql_type;
  if (column.type == kBit || column.type == kGeometry) return true;
  if (column.charset != kMysqlBinaryCharset) return false;
  switch (column.type) {
    case kVarchar:
    case kTinyBlob:
    case kMediumBlob:
    case kLongBlob:
    case kBlob:
    case kVarString:
    case kString: return true;
    default: return false;
  }
}

bool is_numeric_column(std::uint8_t type) noexcept {
  using namespace mysql_type;
  switch (type) {
    case kDecimal:
    case kTiny:
    case kShort:
    case kLong:
    case kFloat:
    case kDouble:
    case kLongLong:
    case kInt24:
    case kYear:
    case kNewDecimal: return true;
    default: return false;
  }
}

SqlValue bytes_for_display(const std::string& bytes, MysqlColumnType column, std::uint64_t limit) {
  if (over_value_limit(bytes.size(), limit)) return SqlValue::unavailable(std::string(kOverDisplayLimitReason));
  if (is_binary_column(column)) return SqlValue::text(value_text::hex_encode_append("0x", bytes));
  if (!utf8::is_valid(bytes)) return SqlValue::unavailable(std::string(kNotUtf8Reason));
  if (is_numeric_column(column.type)) return SqlValue::number(bytes);
  if (column.type == mysql_type::kJson) return SqlValue::json(bytes);
  return SqlValue::text(bytes);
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
  char out[3] = {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10), 0};
  return out;
}

std::string padded(std::uint64_t value, int width) {
  char out[24];
  const int n = std::snprintf(out, sizeof out, "%0*llu", width, static_cast<unsigned long long>(value));
  return std::string(out, static_cast<std::size_t>(n));
}

std::string datetime_text(const MysqlDateTime& v) {
  return padded(v.year, 4) + "-" + two(v.month) + "-" + two(v.day) + " " + two(v.hour) + ":" + two(v.minute) + ":" +
         two(v.second) + "." + padded(v.microsecond, 6);
}

std::string interval_text(const MysqlTimeInterval& v) {
  const std::uint64_t hours = std::uint64_t{v.days} * 24 + v.hours;
  return std::string(v.negative ? "-" : "") + std::to_string(hours) + ":" + two(v.minutes) + ":" + two(v.seconds) + "." +
         padded(v.microseconds, 6);
}

}  // namespace

SqlValue mysql_value_for_display(const MysqlValue& value, MysqlColumnType column, std::uint64_t limit) {
  return std::visit(Overloaded{
                        [](MysqlNull) { return SqlValue::null(); },
                        [&](const std::string& bytes) { return bytes_for_display(bytes, column, limit); },
                        [](std::int64_t v) { return SqlValue::number(std::to_string(v)); },
                        [](std::uint64_t v) { return SqlValue::number(std::to_string(v)); },
                        [](float v) { return float_for_display(v); },
                        [](double v) { return float_for_display(v); },
                        [](const MysqlDateTime& v) { return SqlValue::text(datetime_text(v)); },
                        [](const MysqlTimeInterval& v) { return SqlValue::text(interval_text(v)); },
                    },
                    value);
}

}  // namespace ondrel::result_values
