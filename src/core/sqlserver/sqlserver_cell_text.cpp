#include "core/sqlserver/sqlserver_cell_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <variant>

#include "base/overloaded.hpp"
#include "core/value_text/hex_text.hpp"

namespace ondrel::sqlserver {
namespace {

using quorvane::i128;

struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// Proleptic Gregorian date of a day count from 0001-01-01 (which may run before it).
CivilDate civil_from_days_since_year_one(std::int64_t days) {
  // Shift to an era count from 0000-03-01 so that leap days fall at the end of each year.
  const std::int64_t z = days + 306;  // 0001-01-01 is day 306 of the year that starts 0000-03-01
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t day_of_era = z - era * 146097;
  const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
  const auto day = static_cast<unsigned>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  const auto month = static_cast<unsigned>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

constexpr std::int64_t kDaysFromYearOneTo1900 = 693595;

void append_two_digits(std::string& out, std::uint64_t value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

void append_padded(std::string& out, std::uint64_t value, std::size_t width) {
  const std::string digits = std::to_string(value);
  if (digits.size() < width) out.append(width - digits.size(), '0');
  out += digits;
}

void append_date(std::string& out, std::int64_t days_since_year_one) {
  const CivilDate date = civil_from_days_since_year_one(days_since_year_one);
  if (date.year < 0) out += '-';
  append_padded(out, static_cast<std::uint64_t>(date.year < 0 ? -date.year : date.year), 4);
  out += '-';
  append_two_digits(out, date.month);
  out += '-';
  append_two_digits(out, date.day);
}

void append_clock(std::string& out, std::uint64_t hours, std::uint64_t minutes, std::uint64_t seconds) {
  append_two_digits(out, hours);
  out += ':';
  append_two_digits(out, minutes);
  out += ':';
  append_two_digits(out, seconds);
}

std::uint64_t pow10(std::uint8_t scale) {
  std::uint64_t result = 1;
  for (std::uint8_t i = 0; i < scale; ++i) result *= 10;
  return result;
}

std::string datetime_text(const quorvane::DateTime& value) {
  std::string out;
  append_date(out, kDaysFromYearOneTo1900 + value.days);
  out += ' ';
  const std::uint64_t fragments = value.seconds_fragments;
  append_clock(out, fragments / 1080000, fragments / 18000 % 60, fragments / 300 % 60);
  out += '.';
  append_padded(out, ((fragments % 300) * 10 + 1) / 3, 3);
  return out;
}

std::string smalldatetime_text(const quorvane::SmallDateTime& value) {
  std::string out;
  append_date(out, kDaysFromYearOneTo1900 + value.days);
  out += ' ';
  append_clock(out, value.seconds_fragments / 60, value.seconds_fragments % 60, 0);
  return out;
}

std::string datetime2_text(const quorvane::DateTime2& value) {
  std::string out;
  append_date(out, value.date.days);
  out += ' ';
  out += sqlserver_time_text(value.time.increments, value.time.scale);
  return out;
}

std::string datetimeoffset_text(const quorvane::DateTimeOffset& value) {
  const quorvane::Time& time = value.datetime2.time;
  const i128 per_second = static_cast<i128>(pow10(time.scale));
  const i128 per_day = per_second * 86400;
  const i128 local = static_cast<i128>(value.datetime2.date.days) * per_day + static_cast<i128>(time.increments) +
                     static_cast<i128>(value.offset) * 60 * per_second;
  i128 day = local / per_day;
  i128 remainder = local % per_day;
  if (remainder < 0) {
    remainder += per_day;
    --day;
  }
  std::string out;
  append_date(out, static_cast<std::int64_t>(day));
  out += ' ';
  out += sqlserver_time_text(static_cast<std::uint64_t>(remainder), time.scale);
  out += ' ';
  out += value.offset < 0 ? '-' : '+';
  const int minutes = value.offset < 0 ? -value.offset : value.offset;
  append_two_digits(out, static_cast<std::uint64_t>(minutes / 60));
  out += ':';
  append_two_digits(out, static_cast<std::uint64_t>(minutes % 60));
  return out;
}

std::string guid_text(const quorvane::Guid& guid) {
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < guid.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += value_text::kUpperHexDigits[guid[i] >> 4];
    out += value_text::kUpperHexDigits[guid[i] & 0x0F];
  }
  return out;
}

std::string binary_text(const quorvane::Bytes& bytes) {
  std::string out = "0x";
  value_text::push_hex(out, std::as_bytes(std::span<const std::uint8_t>(bytes)), value_text::kUpperHexDigits);
  return out;
}

std::string numeric_text(const quorvane::TdsNumeric& value) {
  if (value.scale() == 0) return quorvane::i128_to_string(value.value());
  return value.to_string();
}

// "1.5e-07" from to_chars becomes "1.5E-7"; "1e+21" becomes "1E+21".
std::string scientific_text(std::string_view digits) {
  const std::size_t e = digits.find('e');
  std::string out(digits.substr(0, e));
  int exponent = 0;
  std::string_view exponent_text = digits.substr(e + 1);
  if (!exponent_text.empty() && exponent_text.front() == '+') exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
  out += 'E';
  if (exponent >= 0) out += '+';
  out += std::to_string(exponent);
  return out;
}

template <class Float>
std::string float_text(Float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  const double magnitude = std::fabs(static_cast<double>(value));
  char buffer[400];
  const bool positional = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e21);
  const auto format = positional ? std::chars_format::fixed : std::chars_format::scientific;
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, format);
  const std::string_view digits(buffer, static_cast<std::size_t>(written.ptr - buffer));
  return positional ? std::string(digits) : scientific_text(digits);
}

}  // namespace

std::string sqlserver_time_text(std::uint64_t increments, std::uint8_t scale) {
  const std::uint64_t per_second = pow10(scale);
  const std::uint64_t seconds = increments / per_second;
  std::string out;
  append_clock(out, seconds / 3600, seconds / 60 % 60, seconds % 60);
  if (scale > 0) {
    out += '.';
    append_padded(out, increments % per_second, scale);
  }
  return out;
}

std::optional<std::string> sqlserver_cell_text(const quorvane::TdsColumnData& value) {
  return std::visit(
      Overloaded{
          [](std::monostate) -> std::optional<std::string> { return std::nullopt; },
          [](std::uint8_t v) -> std::optional<std::string> { return std::to_string(v); },
          [](std::int16_t v) -> std::optional<std::string> { return std::to_string(v); },
          [](std::int32_t v) -> std::optional<std::string> { return std::to_string(v); },
          [](std::int64_t v) -> std::optional<std::string> { return std::to_string(v); },
          [](float v) -> std::optional<std::string> { return float_text(v); },
          [](double v) -> std::optional<std::string> { return float_text(v); },
          [](bool v) -> std::optional<std::string> { return v ? "true" : "false"; },
          [](const std::string& v) -> std::optional<std::string> { return v; },
          [](const quorvane::Guid& v) -> std::optional<std::string> { return guid_text(v); },
          [](const quorvane::Bytes& v) -> std::optional<std::string> { return binary_text(v); },
          [](const quorvane::TdsNumeric& v) -> std::optional<std::string> { return numeric_text(v); },
          [](const quorvane::XmlData& v) -> std::optional<std::string> { return v.data; },
          [](const quorvane::DateTime& v) -> std::optional<std::string> { return datetime_text(v); },
          [](const quorvane::SmallDateTime& v) -> std::optional<std::string> { return smalldatetime_text(v); },
          [](const quorvane::Time& v) -> std::optional<std::string> { return sqlserver_time_text(v.increments, v.scale); },
          [](const quorvane::Date& v) -> std::optional<std::string> {
            std::string out;
            append_date(out, v.days);
            return out;
          },
          [](const quorvane::DateTime2& v) -> std::optional<std::string> { return datetime2_text(v); },
          [](const quorvane::DateTimeOffset& v) -> std::optional<std::string> { return datetimeoffset_text(v); },
      },
      value.value());
}

}  // namespace ondrel::sqlserver
