// Decoding of the text format. Dates, times and intervals are in value_text_datetime.cpp.
#include <arpa/inet.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "pgwire/types.hpp"
#include "pgwire/value.hpp"
#include "value_internal.hpp"

namespace pgwire::detail {
namespace {

Result<Value> bad(std::string_view what, std::string_view reason) { return text_refusal(what, reason); }

template <class T>
bool parse_int(std::string_view s, T& out) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc{} && ptr == s.data() + s.size() && !s.empty();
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
  // The magnitude in cents; a negative amount may reach one more than the largest positive one.
  constexpr std::uint64_t max_magnitude = std::uint64_t{1} << 63;
  std::uint64_t units = 0;
  int frac_digits = -1;
  bool any = false;
  for (const char c : s) {
    if (c == '-' || c == '(' || c == ')') {
      negative = true;
    } else if (c >= '0' && c <= '9') {
      const auto digit = static_cast<std::uint64_t>(c - '0');
      if (units > (max_magnitude - digit) / 10) return bad("money", "amount out of range");
      units = units * 10 + digit;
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
  if (frac_digits < 0) {
    if (units > max_magnitude / 100) return bad("money", "amount out of range");
    units *= 100;
  }
  if (negative) {
    if (units == max_magnitude) return Value{Money{std::numeric_limits<std::int64_t>::min()}};
    return Value{Money{-static_cast<std::int64_t>(units)}};
  }
  if (units == max_magnitude) return bad("money", "amount out of range");
  return Value{Money{static_cast<std::int64_t>(units)}};
}

// The text form of an array: "{1,2,NULL}", "{{1,2},{3,4}}", "{"a b","x\"y"}", optionally with
// explicit bounds "[0:1]={...}".
class ArrayTextParser {
 public:
  ArrayTextParser(std::uint32_t element, std::string_view s, const TextStyles& styles)
      : element_(element), s_(s), styles_(styles) {}

  Result<Value> parse() {
    Array a;
    a.element_oid = element_;
    std::vector<std::int32_t> upper_bounds;
    if (!parse_bounds(a.lower_bounds, upper_bounds)) return bad("array", reason_);
    if (!parse_level(a, 0)) return bad("array", reason_);
    if (pos_ != s_.size()) return bad("array", "text after the closing brace");
    if (a.elements.empty()) {
      a.dimensions.clear();
      a.lower_bounds.clear();
      return Value{std::move(a)};
    }
    if (upper_bounds.empty()) {
      a.lower_bounds.assign(a.dimensions.size(), 1);
    } else {
      if (upper_bounds.size() != a.dimensions.size()) return bad("array", "bounds do not match the dimensions");
      for (std::size_t i = 0; i < upper_bounds.size(); ++i) {
        const std::int64_t length = std::int64_t{upper_bounds[i]} - a.lower_bounds[i] + 1;
        if (length != a.dimensions[i]) return bad("array", "bounds do not match the dimensions");
      }
    }
    return Value{std::move(a)};
  }

 private:
  // "[lower:upper]" per dimension and then "=", when the array does not start at 1.
  bool parse_bounds(std::vector<std::int32_t>& lower, std::vector<std::int32_t>& upper) {
    if (pos_ >= s_.size() || s_[pos_] != '[') return true;
    while (pos_ < s_.size() && s_[pos_] == '[') {
      const auto close = s_.find(']', pos_);
      if (close == std::string_view::npos) return refuse("bounds without ']'");
      const std::string_view bounds = s_.substr(pos_ + 1, close - pos_ - 1);
      const auto colon = bounds.find(':');
      std::int32_t lo = 0, hi = 0;
      if (colon == std::string_view::npos || !parse_int(bounds.substr(0, colon), lo) ||
          !parse_int(bounds.substr(colon + 1), hi)) {
        return refuse("malformed bounds");
      }
      if (hi < lo) return refuse("upper bound below the lower bound");
      lower.push_back(lo);
      upper.push_back(hi);
      pos_ = close + 1;
    }
    if (pos_ >= s_.size() || s_[pos_] != '=') return refuse("bounds without '='");
    ++pos_;
    return true;
  }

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
    auto v = decode_text(element_, text, styles_);
    if (!v) return refuse("an element is not a valid value");
    a.elements.push_back(std::move(*v));
    return true;
  }

  std::uint32_t element_;
  std::string_view s_;
  TextStyles styles_;
  std::size_t pos_ = 0;
  const char* reason_ = "";
};

}  // namespace

Result<Value> decode_text(std::uint32_t type, std::string_view s, const TextStyles& styles) {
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
    case oid::date: return decode_text_date(s, styles);
    case oid::time: return decode_text_time(s);
    case oid::timetz: return decode_text_timetz(s);
    case oid::timestamp:
    case oid::timestamptz: return decode_text_timestamp(type, s, styles);
    case oid::interval: return decode_text_interval(s);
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
        return ArrayTextParser(element, s, styles).parse();
      }
      return Value{std::string(s)};
  }
}

}  // namespace pgwire::detail
