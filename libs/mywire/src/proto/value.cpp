#include "mywire/value.hpp"

#include <charconv>
#include <cstring>

#include "mywire/protocol.hpp"

namespace mywire {
namespace {

ondrel::Unexpected<Error> bad(const char* why) { return fail(ErrorKind::protocol, std::string("malformed value: ") + why); }

std::uint64_t le(std::string_view raw) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) v |= std::uint64_t{static_cast<unsigned char>(raw[i])} << (8 * i);
  return v;
}

enum class Shape { integer, float32, float64, decimal, text, bytes, date, datetime, time, null };

Shape shape_of(const Column& c) {
  switch (c.type) {
    case ColumnType::tiny:
    case ColumnType::short_:
    case ColumnType::long_:
    case ColumnType::int24:
    case ColumnType::longlong:
    case ColumnType::year: return Shape::integer;
    case ColumnType::float_: return Shape::float32;
    case ColumnType::double_: return Shape::float64;
    case ColumnType::decimal:
    case ColumnType::newdecimal: return Shape::decimal;
    case ColumnType::date:
    case ColumnType::newdate: return Shape::date;
    case ColumnType::datetime:
    case ColumnType::datetime2:
    case ColumnType::timestamp:
    case ColumnType::timestamp2: return Shape::datetime;
    case ColumnType::time:
    case ColumnType::time2: return Shape::time;
    case ColumnType::null: return Shape::null;
    case ColumnType::bit:
    case ColumnType::geometry:
    case ColumnType::vector: return Shape::bytes;
    case ColumnType::json: return Shape::text;  // MySQL marks JSON binary, yet it is text
    default: return c.is_binary() ? Shape::bytes : Shape::text;
  }
}

template <class T>
bool parse_number(std::string_view s, T& out) {
  if (s.empty()) return false;
  const char* first = s.data();
  if constexpr (std::is_integral_v<T>) {
    if (*first == '+') ++first;
  }
  auto [end, ec] = std::from_chars(first, s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// Exactly `n` digits at s[at..].
bool digits(std::string_view s, std::size_t at, std::size_t n, std::uint32_t& out) {
  if (s.size() < at + n) return false;
  std::uint32_t v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    const char ch = s[i];
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + static_cast<std::uint32_t>(ch - '0');
  }
  out = v;
  return true;
}

// ".ffffff" (1 to 6 digits) at s[at..] up to the end, scaled to microseconds; nothing is fine too.
bool fraction(std::string_view s, std::size_t at, std::uint32_t& micro) {
  micro = 0;
  if (at == s.size()) return true;
  if (s[at] != '.' || s.size() - at - 1 < 1 || s.size() - at - 1 > 6) return false;
  const std::size_t n = s.size() - at - 1;
  if (!digits(s, at + 1, n, micro)) return false;
  for (std::size_t i = n; i < 6; ++i) micro *= 10;
  return true;
}

bool text_date(std::string_view s, Date& d) {
  std::uint32_t y = 0, m = 0, day = 0;
  if (s.size() < 10 || !digits(s, 0, 4, y) || s[4] != '-' || !digits(s, 5, 2, m) || s[7] != '-' || !digits(s, 8, 2, day)) {
    return false;
  }
  // Zero dates and zero parts are legal in MySQL; anything beyond the calendar's ranges is not.
  if (m > 12 || day > 31) return false;
  d = Date{static_cast<std::uint16_t>(y), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(day)};
  return true;
}

bool clock(std::string_view s, std::size_t at, std::uint32_t& minute, std::uint32_t& second) {
  return s.size() >= at + 6 && s[at] == ':' && digits(s, at + 1, 2, minute) && s[at + 3] == ':' &&
         digits(s, at + 4, 2, second) && minute < 60 && second < 60;
}

Result<Value> from_text(Shape shape, const Column& column, std::string_view s) {
  switch (shape) {
    case Shape::null: return Value{Null{}};
    case Shape::integer: {
      if (column.is_unsigned()) {
        std::uint64_t v = 0;
        if (!parse_number(s, v)) return bad("an unsigned integer is not a number in range");
        return Value{v};
      }
      std::int64_t v = 0;
      if (!parse_number(s, v)) return bad("an integer is not a number in range");
      return Value{v};
    }
    case Shape::float32: {
      float v = 0;
      if (!parse_number(s, v)) return bad("a FLOAT is not a number");
      return Value{v};
    }
    case Shape::float64: {
      double v = 0;
      if (!parse_number(s, v)) return bad("a DOUBLE is not a number");
      return Value{v};
    }
    case Shape::decimal: {
      std::size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
      std::size_t int_digits = 0, frac_digits = 0;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++int_digits;
      if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++frac_digits;
      }
      if (i != s.size() || int_digits + frac_digits == 0) return bad("a DECIMAL is not a decimal number");
      return Value{Decimal{s}};
    }
    case Shape::text: return Value{Text{s}};
    case Shape::bytes: return Value{Bytes{s}};
    case Shape::date: {
      Date d;
      if (s.size() != 10 || !text_date(s, d)) return bad("a DATE is not YYYY-MM-DD");
      return Value{d};
    }
    case Shape::datetime: {
      DateTime t;
      std::uint32_t h = 0, mi = 0, sec = 0, us = 0;
      if (!text_date(s, t.date) || s.size() < 19 || s[10] != ' ' || !digits(s, 11, 2, h) || h > 23 ||
          !clock(s, 13, mi, sec) || !fraction(s, 19, us)) {
        return bad("a DATETIME is not YYYY-MM-DD HH:MM:SS[.ffffff]");
      }
      t.hour = static_cast<std::uint8_t>(h);
      t.minute = static_cast<std::uint8_t>(mi);
      t.second = static_cast<std::uint8_t>(sec);
      t.microsecond = us;
      return Value{t};
    }
    case Shape::time: {
      Time t;
      std::size_t at = 0;
      if (!s.empty() && s[0] == '-') {
        t.negative = true;
        at = 1;
      }
      std::size_t colon = s.find(':', at);
      std::uint32_t h = 0, mi = 0, sec = 0, us = 0;
      if (colon == std::string_view::npos || colon - at < 2 || colon - at > 3 || !digits(s, at, colon - at, h) ||
          !clock(s, colon, mi, sec) || !fraction(s, colon + 6, us)) {
        return bad("a TIME is not [-]HH:MM:SS[.ffffff]");
      }
      t.hours = h;
      t.minute = static_cast<std::uint8_t>(mi);
      t.second = static_cast<std::uint8_t>(sec);
      t.microsecond = us;
      return Value{t};
    }
  }
  return bad("unknown column type");
}

Result<Value> from_binary(Shape shape, const Column& column, std::string_view raw) {
  switch (shape) {
    case Shape::null: return Value{Null{}};
    case Shape::integer: {
      const std::size_t width = raw.size();
      if (width != 1 && width != 2 && width != 4 && width != 8) return bad("an integer has an unexpected width");
      const std::uint64_t v = le(raw);
      if (column.is_unsigned()) return Value{v};
      // Sign-extend from the value's width.
      const unsigned shift = static_cast<unsigned>(64 - 8 * width);
      return Value{static_cast<std::int64_t>(v << shift) >> shift};
    }
    case Shape::float32: {
      if (raw.size() != 4) return bad("a FLOAT is not 4 bytes");
      const auto bits = static_cast<std::uint32_t>(le(raw));
      float f;
      std::memcpy(&f, &bits, 4);
      return Value{f};
    }
    case Shape::float64: {
      if (raw.size() != 8) return bad("a DOUBLE is not 8 bytes");
      const std::uint64_t bits = le(raw);
      double d;
      std::memcpy(&d, &bits, 8);
      return Value{d};
    }
    case Shape::decimal:
    case Shape::text:
    case Shape::bytes: return from_text(shape, column, raw);
    case Shape::date:
    case Shape::datetime: {
      if (raw.size() != 0 && raw.size() != 4 && raw.size() != 7 && raw.size() != 11) {
        return bad("a date value has a length other than 0, 4, 7 or 11");
      }
      DateTime t;
      if (raw.size() >= 4) {
        t.date.year = static_cast<std::uint16_t>(le(raw.substr(0, 2)));
        t.date.month = static_cast<std::uint8_t>(raw[2]);
        t.date.day = static_cast<std::uint8_t>(raw[3]);
      }
      if (raw.size() >= 7) {
        t.hour = static_cast<std::uint8_t>(raw[4]);
        t.minute = static_cast<std::uint8_t>(raw[5]);
        t.second = static_cast<std::uint8_t>(raw[6]);
      }
      if (raw.size() == 11) t.microsecond = static_cast<std::uint32_t>(le(raw.substr(7, 4)));
      if (t.date.month > 12 || t.date.day > 31 || t.hour > 23 || t.minute > 59 || t.second > 59 || t.microsecond > 999999) {
        return bad("a date value is out of range");
      }
      if (shape == Shape::date) return Value{t.date};
      return Value{t};
    }
    case Shape::time: {
      if (raw.size() != 0 && raw.size() != 8 && raw.size() != 12) return bad("a TIME has a length other than 0, 8 or 12");
      Time t;
      if (raw.size() >= 8) {
        t.negative = raw[0] != 0;
        const auto days = static_cast<std::uint32_t>(le(raw.substr(1, 4)));
        const auto hour = static_cast<std::uint8_t>(raw[5]);
        t.minute = static_cast<std::uint8_t>(raw[6]);
        t.second = static_cast<std::uint8_t>(raw[7]);
        if (days > 34 || hour > 23 || t.minute > 59 || t.second > 59) return bad("a TIME is out of range");
        t.hours = days * 24 + hour;
      }
      if (raw.size() == 12) {
        t.microsecond = static_cast<std::uint32_t>(le(raw.substr(8, 4)));
        if (t.microsecond > 999999) return bad("a TIME is out of range");
      }
      return Value{t};
    }
  }
  return bad("unknown column type");
}

}  // namespace

Result<Value> decode_value(const Column& column, RowFormat format, std::optional<std::string_view> raw) {
  if (!raw) return Value{Null{}};
  const Shape shape = shape_of(column);
  return format == RowFormat::text ? from_text(shape, column, *raw) : from_binary(shape, column, *raw);
}

}  // namespace mywire
