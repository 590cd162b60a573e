// Decoding of the binary format.
#include <bit>
#include <cstdio>
#include <cstring>

#include "byte_reader.hpp"
#include "base/status_macros.hpp"
#include "pgwire/types.hpp"
#include "pgwire/value.hpp"
#include "value_internal.hpp"

namespace pgwire::detail {
namespace {

// Arrays nest at most six levels on the server.
constexpr std::int32_t max_dimensions = 6;

// Every check names its own reason, so a refused value says what was wrong with it.
Result<Value> bad(std::string_view what, std::string_view reason) {
  return fail(ErrorKind::protocol, "invalid binary " + std::string(what) + " value: " + std::string(reason));
}

template <class T>
Result<Value> exact(std::string_view data, std::size_t size, std::string_view what, T make) {
  if (data.size() != size) return bad(what, "not " + std::to_string(size) + " bytes");
  ByteReader r(data);
  return make(r);
}

// The decimal text of a binary numeric, or the reason it has none (then `reason` is set).
std::string numeric_text(std::string_view data, const char*& reason) {
  reason = nullptr;
  ByteReader r(data);
  const auto ndigits = r.i16();
  const auto weight = r.i16();
  const auto sign = static_cast<std::uint16_t>(r.i16());
  const auto dscale = r.i16();
  if (!r.ok()) return (reason = "truncated header", std::string());
  if (ndigits < 0) return (reason = "negative digit count", std::string());
  if (dscale < 0) return (reason = "negative display scale", std::string());
  if (r.remaining() != static_cast<std::size_t>(ndigits) * 2) return (reason = "digits do not match their count", std::string());
  const bool special = sign == 0xC000 || sign == 0xD000 || sign == 0xF000;
  if (special && ndigits != 0) return (reason = "digits on NaN or infinity", std::string());
  if (sign == 0xC000) return "NaN";
  if (sign == 0xD000) return "Infinity";
  if (sign == 0xF000) return "-Infinity";
  if (sign != 0x0000 && sign != 0x4000) return (reason = "unknown sign", std::string());
  std::vector<int> digits(static_cast<std::size_t>(ndigits));
  for (auto& d : digits) {
    d = r.i16();
    if (d < 0 || d > 9999) return (reason = "digit group out of range", std::string());
  }
  std::string out;
  if (sign == 0x4000) out.push_back('-');
  // Integer part: base-10000 groups with index 0..weight.
  if (weight < 0) {
    out.push_back('0');
  } else {
    for (int i = 0; i <= weight; ++i) {
      const int d = i < ndigits ? digits[static_cast<std::size_t>(i)] : 0;
      char buf[8];
      if (i == 0) {
        std::snprintf(buf, sizeof buf, "%d", d);
      } else {
        std::snprintf(buf, sizeof buf, "%04d", d);
      }
      out.append(buf);
    }
  }
  if (dscale > 0) {
    out.push_back('.');
    std::string frac;
    for (int i = weight + 1; static_cast<int>(frac.size()) < dscale; ++i) {
      const int d = (i >= 0 && i < ndigits) ? digits[static_cast<std::size_t>(i)] : 0;
      char buf[8];
      std::snprintf(buf, sizeof buf, "%04d", d);
      frac.append(buf);
    }
    frac.resize(static_cast<std::size_t>(dscale));
    out.append(frac);
  }
  return out;
}

// The one byte of "char" as the server writes it in text: nothing for the zero byte, a byte
// above 127 as a backslash and three octal digits (it is not a character of any encoding).
Result<Value> char_text(std::string_view data) {
  if (data.size() != 1) return bad("char", "not 1 byte");
  const auto byte = static_cast<unsigned char>(data[0]);
  if (byte == 0) return Value{std::string()};
  if (byte < 0x80) return Value{std::string(1, static_cast<char>(byte))};
  const char octal[] = {'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
                        static_cast<char>('0' + (byte & 7))};
  return Value{std::string(octal, sizeof octal)};
}

Result<Value> decode_array(std::string_view data) {
  ByteReader r(data);
  const auto ndim = r.i32();
  const auto has_null = r.i32();
  const auto element = static_cast<std::uint32_t>(r.i32());
  if (!r.ok()) return bad("array", "truncated header");
  if (ndim < 0) return bad("array", "negative dimension count");
  if (ndim > max_dimensions) return bad("array", "too many dimensions");
  if (has_null != 0 && has_null != 1) return bad("array", "null flag is neither 0 nor 1");
  Array a;
  a.element_oid = element;
  std::size_t total = ndim > 0 ? 1 : 0;
  for (int i = 0; i < ndim; ++i) {
    const auto size = r.i32();
    const auto lower = r.i32();
    if (!r.ok()) return bad("array", "truncated dimension");
    if (size < 0) return bad("array", "negative dimension size");
    a.dimensions.push_back(size);
    a.lower_bounds.push_back(lower);
    total *= static_cast<std::size_t>(size);
    // Every element takes at least its 4-byte length, which bounds the count by the bytes at hand.
    if (total > r.remaining() / 4 + 1) return bad("array", "element count exceeds body");
  }
  if (total * 4 > r.remaining()) return bad("array", "element count exceeds body");
  a.elements.reserve(total);
  for (std::size_t i = 0; i < total; ++i) {
    const auto len = r.i32();
    if (!r.ok()) return bad("array", "fewer elements than counted");
    if (len < -1) return bad("array", "negative element length");
    if (len == -1) {
      a.elements.push_back(Value{Null{}});
      continue;
    }
    const auto bytes = r.bytes(static_cast<std::size_t>(len));
    if (!r.ok()) return bad("array", "element longer than the value");
    ONDREL_ASSIGN_OR_RETURN(auto v, decode_binary(element, bytes));
    a.elements.push_back(std::move(v));
  }
  if (!r.at_end()) return bad("array", "bytes after the last element");
  return Value{std::move(a)};
}

}  // namespace

Result<Value> decode_binary(std::uint32_t type, std::string_view data) {
  switch (type) {
    case oid::boolean:
      if (data.size() != 1) return bad("bool", "not 1 byte");
      if (static_cast<unsigned char>(data[0]) > 1) return bad("bool", "neither 0 nor 1");
      return Value{data[0] == 1};
    case oid::int2: return exact(data, 2, "int2", [](ByteReader& r) { return Value{std::int64_t{r.i16()}}; });
    case oid::int4: return exact(data, 4, "int4", [](ByteReader& r) { return Value{std::int64_t{r.i32()}}; });
    case oid::int8: return exact(data, 8, "int8", [](ByteReader& r) { return Value{r.i64()}; });
    case oid::oid:
      return exact(data, 4, "oid", [](ByteReader& r) { return Value{std::int64_t{static_cast<std::uint32_t>(r.i32())}}; });
    case oid::float4:
      return exact(data, 4, "float4", [](ByteReader& r) {
        return Value{static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(r.i32())))};
      });
    case oid::float8:
      return exact(data, 8, "float8", [](ByteReader& r) { return Value{std::bit_cast<double>(r.i64())}; });
    case oid::money: return exact(data, 8, "money", [](ByteReader& r) { return Value{Money{r.i64()}}; });
    case oid::numeric: {
      const char* reason = nullptr;
      auto text = numeric_text(data, reason);
      if (reason != nullptr) return bad("numeric", reason);
      return Value{Numeric{std::move(text)}};
    }
    case oid::bytea: return Value{Bytes{std::string(data)}};
    case oid::date: return exact(data, 4, "date", [](ByteReader& r) { return Value{Date{r.i32()}}; });
    case oid::time: return exact(data, 8, "time", [](ByteReader& r) { return Value{Time{r.i64()}}; });
    case oid::timetz:
      return exact(data, 12, "timetz", [](ByteReader& r) {
        const auto micros = r.i64();
        const auto west = r.i32();
        return Value{TimeTz{micros, -west}};
      });
    case oid::timestamp: return exact(data, 8, "timestamp", [](ByteReader& r) { return Value{Timestamp{r.i64()}}; });
    case oid::timestamptz:
      return exact(data, 8, "timestamptz", [](ByteReader& r) { return Value{TimestampTz{r.i64()}}; });
    case oid::interval:
      return exact(data, 16, "interval", [](ByteReader& r) {
        Interval i;
        i.micros = r.i64();
        i.days = r.i32();
        i.months = r.i32();
        return Value{i};
      });
    case oid::uuid:
      return exact(data, 16, "uuid", [&](ByteReader&) {
        Uuid u;
        std::memcpy(u.bytes.data(), data.data(), 16);
        return Value{u};
      });
    case oid::json: return Value{Json{std::string(data)}};
    case oid::jsonb:
      if (data.empty()) return bad("jsonb", "no version byte");
      if (data[0] != 1) return bad("jsonb", "unknown version");
      return Value{Json{std::string(data.substr(1))}};
    case oid::inet:
    case oid::cidr: {
      ByteReader r(data);
      const auto family = r.u8();
      const auto bits = r.u8();
      const auto is_cidr = r.u8();
      const auto size = r.u8();
      if (!r.ok()) return bad("inet", "truncated header");
      if (family != 2 && family != 3) return bad("inet", "unknown address family");
      if (is_cidr > 1) return bad("inet", "cidr flag is neither 0 nor 1");
      const std::size_t want = family == 2 ? 4 : 16;
      if (size != want) return bad("inet", "address length does not match the family");
      if (r.remaining() != want) return bad("inet", "address bytes do not match their length");
      if (bits > want * 8) return bad("inet", "prefix longer than the address");
      Inet in;
      in.v6 = family == 3;
      in.prefix = bits;
      in.cidr = is_cidr == 1;
      std::memcpy(in.address.data(), r.bytes(want).data(), want);
      return Value{in};
    }
    case oid::bit:
    case oid::varbit: {
      ByteReader r(data);
      const auto count = r.i32();
      if (!r.ok()) return bad("bit", "no bit count");
      if (count < 0) return bad("bit", "negative bit count");
      if (r.remaining() != (static_cast<std::size_t>(count) + 7) / 8) return bad("bit", "bytes do not match the bit count");
      return Value{BitString{count, std::string(r.rest())}};
    }
    case oid::char_: return char_text(data);
    case oid::text:
    case oid::varchar:
    case oid::bpchar:
    case oid::name:
    case oid::unknown: return Value{std::string(data)};
    default:
      if (oid::array_element(type) != 0) return decode_array(data);
      // An unknown type in binary has no text form to fall back on; keep its bytes.
      return Value{Bytes{std::string(data)}};
  }
}

}  // namespace pgwire::detail
