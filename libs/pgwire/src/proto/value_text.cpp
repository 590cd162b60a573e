// Decoding of the text format. Dates and times are read in the ISO output style, intervals in
// the server's default "postgres" style.
#include <arpa/inet.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "pgwire/types.hpp"
#include "pgwire/value.hpp"
#include "value_internal.hpp"

namespace pgwire::detail {
namespace {

// Every check names its own reason, so a refused value says what was wrong with it.
Result<Value> bad(std::string_view what, std::string_view reason) {
  return fail(ErrorKind::protocol, "invalid text " + std::string(what) + " value: " + std::string(reason));
}

template <class T>
bool parse_int(std::string_view s, T& out) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc{} && ptr == s.data() + s.size() && !s.empty();
}

// Reads a fixed number of digits from the front of `s`.
bool take_digits(std::string_view& s, std::size_t n, std::int64_t& out) {
  if (s.size() < n) return false;
  out = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  s.remove_prefix(n);
  return true;
}

// "HH:MM:SS[.ffffff]" at the front of `s` as microseconds.
bool take_time(std::string_view& s, std::int64_t& micros) {
  std::int64_t h = 0, m = 0, sec = 0;
  if (!take_digits(s, 2, h) || s.empty() || s[0] != ':') return false;
  s.remove_prefix(1);
  if (!take_digits(s, 2, m) || s.empty() || s[0] != ':') return false;
  s.remove_prefix(1);
  if (!take_digits(s, 2, sec)) return false;
  std::int64_t frac = 0;
  if (!s.empty() && s[0] == '.') {
    s.remove_prefix(1);
    int n = 0;
    while (!s.empty() && s[0] >= '0' && s[0] <= '9') {
      if (n < 6) {
        frac = frac * 10 + (s[0] - '0');
        ++n;
      }
      s.remove_prefix(1);
    }
    if (n == 0) return false;
    for (; n < 6; ++n) frac *= 10;
  }
  if (h > 24 || m > 59 || sec > 60) return false;
  micros = ((h * 60 + m) * 60 + sec) * 1'000'000 + frac;
  return true;
}

// "+HH[:MM[:SS]]" or "-..." at the front of `s` as seconds east of UTC.
bool take_offset(std::string_view& s, std::int32_t& seconds) {
  if (s.empty() || (s[0] != '+' && s[0] != '-')) return false;
  const int sign = s[0] == '-' ? -1 : 1;
  s.remove_prefix(1);
  std::int64_t h = 0, m = 0, sec = 0;
  if (!take_digits(s, 2, h)) return false;
  if (!s.empty() && s[0] == ':') {
    s.remove_prefix(1);
    if (!take_digits(s, 2, m)) return false;
    if (!s.empty() && s[0] == ':') {
      s.remove_prefix(1);
      if (!take_digits(s, 2, sec)) return false;
    }
  }
  seconds = static_cast<std::int32_t>(sign * (h * 3600 + m * 60 + sec));
  return true;
}

// "YYYY-MM-DD" (four or more year digits) at the front of `s`.
bool take_date(std::string_view& s, std::int64_t& year, std::int64_t& month, std::int64_t& day) {
  std::size_t n = 0;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
  if (n < 4 || n > 9 || !take_digits(s, n, year) || s.empty() || s[0] != '-') return false;
  s.remove_prefix(1);
  if (!take_digits(s, 2, month) || s.empty() || s[0] != '-') return false;
  s.remove_prefix(1);
  if (!take_digits(s, 2, day)) return false;
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool take_bc(std::string_view& s, std::int64_t& year) {
  if (s == " BC") {
    year = 1 - year;
    s = {};
  }
  return s.empty();
}

Result<Value> decode_timestamp(std::uint32_t type, std::string_view s) {
  const bool tz = type == oid::timestamptz;
  if (s == "infinity") return tz ? Value{TimestampTz{timestamp_infinity}} : Value{Timestamp{timestamp_infinity}};
  if (s == "-infinity") return tz ? Value{TimestampTz{timestamp_minus_infinity}} : Value{Timestamp{timestamp_minus_infinity}};
  std::int64_t y = 0, mo = 0, d = 0, t = 0;
  std::int32_t offset = 0;
  if (!take_date(s, y, mo, d)) return bad("timestamp", "malformed date");
  if (s.empty() || s[0] != ' ') return bad("timestamp", "no time after the date");
  s.remove_prefix(1);
  if (!take_time(s, t)) return bad("timestamp", "malformed time of day");
  if (tz && !take_offset(s, offset)) return bad("timestamptz", "malformed time zone offset");
  if (!take_bc(s, y)) return bad("timestamp", "text after the value");
  const std::int64_t micros = std::int64_t{days_from_civil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d))} *
                                  86'400'000'000LL + t - std::int64_t{offset} * 1'000'000;
  return tz ? Value{TimestampTz{micros}} : Value{Timestamp{micros}};
}

// The "postgres" interval style: "1 year 2 mons -3 days +04:05:06.5".
Result<Value> decode_interval(std::string_view s) {
  Interval iv;
  while (!s.empty()) {
    while (!s.empty() && s[0] == ' ') s.remove_prefix(1);
    if (s.empty()) break;
    const auto space = s.find(' ');
    const auto token = s.substr(0, space);
    if (token.find(':') != std::string_view::npos) {
      std::string_view t = token;
      int sign = 1;
      if (t[0] == '-' || t[0] == '+') {
        sign = t[0] == '-' ? -1 : 1;
        t.remove_prefix(1);
      }
      // Hours may exceed two digits in an interval.
      const auto colon = t.find(':');
      std::int64_t hours = 0;
      if (!parse_int(t.substr(0, colon), hours)) return bad("interval", "malformed hours");
      std::string_view rest = t.substr(colon);
      std::string padded = "00" + std::string(rest);
      std::string_view p = padded;
      std::int64_t micros = 0;
      if (!take_time(p, micros) || !p.empty()) return bad("interval", "malformed time part");
      iv.micros += sign * (hours * 3'600'000'000LL + micros);
      s.remove_prefix(token.size());
      continue;
    }
    std::int64_t n = 0;
    if (!parse_int(token, n)) return bad("interval", "malformed number");
    if (space == std::string_view::npos) return bad("interval", "number without a unit");
    s.remove_prefix(space + 1);
    const auto unit_end = s.find(' ');
    const auto unit = s.substr(0, unit_end);
    if (unit == "year" || unit == "years") {
      iv.months += static_cast<std::int32_t>(n * 12);
    } else if (unit == "mon" || unit == "mons") {
      iv.months += static_cast<std::int32_t>(n);
    } else if (unit == "day" || unit == "days") {
      iv.days += static_cast<std::int32_t>(n);
    } else {
      return bad("interval", "unknown unit");
    }
    s.remove_prefix(unit.size());
  }
  return Value{iv};
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Result<Value> decode_bytea(std::string_view s) {
  std::string out;
  if (s.starts_with("\\x")) {
    s.remove_prefix(2);
    if (s.size() % 2 != 0) return bad("bytea", "odd number of hex digits");
    out.reserve(s.size() / 2);
    for (std::size_t i = 0; i < s.size(); i += 2) {
      const int hi = hex_digit(s[i]);
      const int lo = hex_digit(s[i + 1]);
      if (hi < 0 || lo < 0) return bad("bytea", "not a hex digit");
      out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return Value{Bytes{std::move(out)}};
  }
  // The older escape format: backslash-backslash or a backslash and three octal digits.
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out.push_back(s[i]);
    } else if (i + 1 < s.size() && s[i + 1] == '\\') {
      out.push_back('\\');
      ++i;
    } else if (i + 3 < s.size() + 0 && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' && s[i + 2] <= '7' &&
               s[i + 3] >= '0' && s[i + 3] <= '7') {
      out.push_back(static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
      i += 3;
    } else {
      return bad("bytea", "malformed escape");
    }
  }
  return Value{Bytes{std::move(out)}};
}

Result<Value> decode_inet(std::uint32_t type, std::string_view s) {
  Inet in;
  in.cidr = type == oid::cidr;
  const auto slash = s.find('/');
  const std::string address(s.substr(0, slash));
  in.v6 = address.find(':') != std::string::npos;
  if (inet_pton(in.v6 ? AF_INET6 : AF_INET, address.c_str(), in.address.data()) != 1) return bad("inet", "malformed address");
  const int max_bits = in.v6 ? 128 : 32;
  int bits = max_bits;
  if (slash != std::string_view::npos && (!parse_int(s.substr(slash + 1), bits) || bits < 0 || bits > max_bits)) {
    return bad("inet", "malformed prefix length");
  }
  in.prefix = static_cast<std::uint8_t>(bits);
  return Value{in};
}

Result<Value> decode_money(std::string_view s) {
  // The text form follows lc_monetary. Only the C-like form ("-$1,234.56", "($1,234.56)",
  // "1234.56") is read as an amount; any other locale's form stays text rather than risk
  // reading "1.234,56" as a different number.
  bool negative = false;
  std::int64_t units = 0;
  int frac_digits = -1;
  bool any = false;
  for (const char c : s) {
    if (c == '-' || c == '(' || c == ')') {
      negative = true;
    } else if (c >= '0' && c <= '9') {
      if (units > (std::numeric_limits<std::int64_t>::max() - 9) / 10) return bad("money", "amount out of range");
      units = units * 10 + (c - '0');
      any = true;
      if (frac_digits >= 0) ++frac_digits;
    } else if (c == '.') {
      if (frac_digits >= 0) return Value{std::string(s)};
      frac_digits = 0;
    } else if (c == ',') {
      if (frac_digits >= 0) return Value{std::string(s)};
    } else if (c != '$' && c != ' ') {
      return Value{std::string(s)};
    }
  }
  if (!any) return bad("money", "no digits");
  if (frac_digits != 2 && frac_digits != -1) return Value{std::string(s)};
  if (frac_digits < 0) units *= 100;
  return Value{Money{negative ? -units : units}};
}

// The text form of an array: "{1,2,NULL}", "{{1,2},{3,4}}", "{"a b","x\"y"}", optionally with
// explicit bounds "[0:1]={...}".
class ArrayTextParser {
 public:
  ArrayTextParser(std::uint32_t element, std::string_view s) : element_(element), s_(s) {}

  Result<Value> parse() {
    if (!s_.empty() && s_[0] == '[') {
      const auto eq = s_.find('=');
      if (eq == std::string_view::npos) return bad("array", "bounds without '='");
      s_.remove_prefix(eq + 1);
    }
    Array a;
    a.element_oid = element_;
    if (!parse_level(a, 0)) return bad("array", reason_);
    if (pos_ != s_.size()) return bad("array", "text after the closing brace");
    if (a.elements.empty()) a.dimensions.clear();
    return Value{std::move(a)};
  }

 private:
  // Records why the text is refused; always answers false.
  bool refuse(const char* reason) {
    reason_ = reason;
    return false;
  }

  bool parse_level(Array& a, std::size_t depth) {
    if (depth >= 6) return refuse("nested too deeply");
    if (pos_ >= s_.size() || s_[pos_] != '{') return refuse("no opening brace");
    ++pos_;
    if (a.dimensions.size() <= depth) a.dimensions.push_back(0);
    std::int32_t count = 0;
    if (pos_ < s_.size() && s_[pos_] == '}') {
      ++pos_;
      return check_count(a, depth, 0);
    }
    for (;;) {
      if (pos_ >= s_.size()) return refuse("ends inside the array");
      if (s_[pos_] == '{') {
        if (!parse_level(a, depth + 1)) return false;
      } else if (!parse_element(a)) {
        return false;
      }
      ++count;
      if (pos_ >= s_.size()) return refuse("ends inside the array");
      if (s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (s_[pos_] == '}') {
        ++pos_;
        return check_count(a, depth, count);
      }
      return refuse("no comma or closing brace after an element");
    }
  }

  bool check_count(Array& a, std::size_t depth, std::int32_t count) {
    auto& dim = a.dimensions[depth];
    if (dim == 0) dim = count;
    if (dim != count) return refuse("sub-arrays of different lengths");
    return true;
  }

  bool parse_element(Array& a) {
    std::string text;
    bool quoted = false;
    if (s_[pos_] == '"') {
      quoted = true;
      ++pos_;
      for (;;) {
        if (pos_ >= s_.size()) return refuse("unterminated quoted element");
        char c = s_[pos_++];
        if (c == '"') break;
        if (c == '\\') {
          if (pos_ >= s_.size()) return refuse("backslash at the end");
          c = s_[pos_++];
        }
        text.push_back(c);
      }
    } else {
      while (pos_ < s_.size() && s_[pos_] != ',' && s_[pos_] != '}') {
        char c = s_[pos_++];
        if (c == '\\') {
          if (pos_ >= s_.size()) return refuse("backslash at the end");
          c = s_[pos_++];
        }
        text.push_back(c);
      }
      if (text.empty()) return refuse("empty element");
    }
    if (!quoted && text == "NULL") {
      a.elements.push_back(Value{Null{}});
      return true;
    }
    auto v = decode_text(element_, text);
    if (!v) return refuse("an element is not a valid value");
    a.elements.push_back(std::move(*v));
    return true;
  }

  std::uint32_t element_;
  std::string_view s_;
  std::size_t pos_ = 0;
  const char* reason_ = "";
};

}  // namespace

Result<Value> decode_text(std::uint32_t type, std::string_view s) {
  switch (type) {
    case oid::boolean:
      if (s == "t") return Value{true};
      if (s == "f") return Value{false};
      return bad("bool", "neither t nor f");
    case oid::int2:
    case oid::int4:
    case oid::int8:
    case oid::oid: {
      std::int64_t v = 0;
      if (!parse_int(s, v)) return bad("integer", "not a whole number in range");
      return Value{v};
    }
    case oid::float4:
    case oid::float8: {
      if (s == "NaN") return Value{std::nan("")};
      if (s == "Infinity") return Value{std::numeric_limits<double>::infinity()};
      if (s == "-Infinity") return Value{-std::numeric_limits<double>::infinity()};
      double v = 0;
      const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
      if (ec != std::errc{}) return bad("float", "not a number in range");
      if (ptr != s.data() + s.size()) return bad("float", "text after the number");
      return Value{v};
    }
    case oid::numeric: return Value{Numeric{std::string(s)}};
    case oid::money: return decode_money(s);
    case oid::bytea: return decode_bytea(s);
    case oid::date: {
      if (s == "infinity") return Value{Date{date_infinity}};
      if (s == "-infinity") return Value{Date{date_minus_infinity}};
      std::int64_t y = 0, m = 0, d = 0;
      if (!take_date(s, y, m, d)) return bad("date", "malformed date");
      if (!take_bc(s, y)) return bad("date", "text after the value");
      return Value{Date{days_from_civil(y, static_cast<unsigned>(m), static_cast<unsigned>(d))}};
    }
    case oid::time: {
      std::int64_t t = 0;
      if (!take_time(s, t)) return bad("time", "malformed time of day");
      if (!s.empty()) return bad("time", "text after the value");
      return Value{Time{t}};
    }
    case oid::timetz: {
      std::int64_t t = 0;
      std::int32_t offset = 0;
      if (!take_time(s, t)) return bad("timetz", "malformed time of day");
      if (!take_offset(s, offset)) return bad("timetz", "malformed time zone offset");
      if (!s.empty()) return bad("timetz", "text after the value");
      return Value{TimeTz{t, offset}};
    }
    case oid::timestamp:
    case oid::timestamptz: return decode_timestamp(type, s);
    case oid::interval: return decode_interval(s);
    case oid::uuid: {
      Uuid u;
      std::size_t n = 0;
      for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '-') continue;
        if (i + 1 >= s.size()) return bad("uuid", "odd number of hex digits");
        if (n >= 16) return bad("uuid", "more than 16 bytes");
        const int hi = hex_digit(s[i]);
        const int lo = hex_digit(s[i + 1]);
        if (hi < 0 || lo < 0) return bad("uuid", "not a hex digit");
        u.bytes[n++] = static_cast<std::uint8_t>(hi * 16 + lo);
        ++i;
      }
      if (n != 16) return bad("uuid", "fewer than 16 bytes");
      return Value{u};
    }
    case oid::json:
    case oid::jsonb: return Value{Json{std::string(s)}};
    case oid::inet:
    case oid::cidr: return decode_inet(type, s);
    case oid::bit:
    case oid::varbit: {
      BitString b;
      b.bit_count = static_cast<std::int32_t>(s.size());
      b.bits.assign((s.size() + 7) / 8, '\0');
      for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '0' && s[i] != '1') return bad("bit", "a digit other than 0 or 1");
        if (s[i] == '1') b.bits[i / 8] = static_cast<char>(b.bits[i / 8] | (0x80 >> (i % 8)));
      }
      return Value{std::move(b)};
    }
    default:
      if (const auto element = oid::array_element(type); element != 0) {
        return ArrayTextParser(element, s).parse();
      }
      return Value{std::string(s)};
  }
}

}  // namespace pgwire::detail
