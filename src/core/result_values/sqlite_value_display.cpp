#include "core/result_values/sqlite_value_display.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

#include "base/utf8.hpp"
#include "core/result_values/row_display_budget.hpp"
#include "core/value_text/hex_text.hpp"

namespace ondrel::result_values {
namespace {

std::string shortest(double value, std::chars_format format) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, format).ptr;
  return std::string(buffer, end);
}

// "1.5e-07" -> "1.5e-7": the exponent without leading zeros, its sign always written.
std::string tidy_exponent(std::string text) {
  const std::size_t e = text.find('e');
  if (e == std::string::npos || e + 1 >= text.size()) return text;
  const char sign = text[e + 1] == '-' ? '-' : '+';
  std::size_t digits = e + 1;
  if (text[digits] == '+' || text[digits] == '-') ++digits;
  while (digits + 1 < text.size() && text[digits] == '0') ++digits;
  return text.substr(0, e + 1) + sign + text.substr(digits);
}

}  // namespace

std::string sqlite_real_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  const double magnitude = std::fabs(value);
  if (value == 0 || (magnitude >= 1e-6 && magnitude < 1e21)) return shortest(value, std::chars_format::fixed);
  return tidy_exponent(shortest(value, std::chars_format::scientific));
}

SqlValue sqlite_value_cell(sqlite3_value* value, std::uint64_t cap) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
      return SqlValue::null();
    case SQLITE_INTEGER:
      return SqlValue::number(std::to_string(static_cast<std::int64_t>(sqlite3_value_int64(value))));
    case SQLITE_FLOAT: {
      const double real = sqlite3_value_double(value);
      if (std::isnan(real)) return SqlValue::text("NaN");
      if (std::isinf(real)) return SqlValue::text(real > 0 ? "Inf" : "-Inf");
      return SqlValue::number(sqlite_real_text(real));
    }
    case SQLITE_TEXT: {
      const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
      const auto size = static_cast<std::uint64_t>(sqlite3_value_bytes(value));
      if (over_value_limit(size, cap)) return SqlValue::unavailable(std::string(kOverDisplayLimitReason));
      const std::string_view text(bytes == nullptr ? "" : bytes, bytes == nullptr ? 0 : size);
      if (!utf8::is_valid(text)) return SqlValue::unavailable(std::string(kNotUtf8Reason));
      return SqlValue::text(std::string(text));
    }
    default: {
      const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
      const auto size = static_cast<std::uint64_t>(sqlite3_value_bytes(value));
      if (over_value_limit(size, cap)) return SqlValue::unavailable(std::string(kOverDisplayLimitReason));
      return SqlValue::text(value_text::hex_encode_append("0x", std::string_view(bytes == nullptr ? "" : bytes, size)));
    }
  }
}

}  // namespace ondrel::result_values
