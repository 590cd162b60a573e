// Decoding of the binary format.
#include <bit>
#include <cstdio>
#include <cstring>

#include "byte_reader.hpp"
#include "pgwire/types.hpp"
#include "pgwire/value.hpp"
#include "value_internal.hpp"

namespace pgwire::detail {
namespace {

// Arrays nest at most six levels on the server.
constexpr std::int32_t max_dimensions = 6;

Result<Value> bad(std::string_view what) { return fail(ErrorKind::protocol, "invalid binary " + std::string(what) + " value"); }

template <class T>
Result<Value> exact(std::string_view data, std::size_t size, std::string_view what, T make) {
  if (data.size() != size) return bad(what);
  ByteReader r(data);
  return make(r);
}

std::string numeric_text(std::string_view data, bool& ok) {
  ok = false;
  ByteReader r(data);
  const auto ndigits = r.i16();
  const auto weight = r.i16();
  const auto sign = static_cast<std::uint16_t>(r.i16());
  const auto dscale = r.i16();
  if (!r.ok() || ndigits < 0 || dscale < 0 || r.remaining() != static_cast<std::size_t>(ndigits) * 2) return {};
  if (sign == 0xC000) { ok = ndigits == 0; return "NaN"; }
  if (sign == 0xD000) { ok = ndigits == 0; return "Infinity"; }
  if (sign == 0xF000) { ok = ndigits == 0; return "-Infinity"; }
  if (sign != 0x0000 && sign != 0x4000) return {};
  std::vector<int> digits(static_cast<std::size_t>(ndigits));
  for (auto& d : digits) {
    d = r.i16();
    if (d < 0 || d > 9999) return {};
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
  ok = true;
  return out;
}

Result<Value> decode_array(std::string_view data) {
  ByteReader r(data);
  const auto ndim = r.i32();
  const auto has_null = r.i32();
  const auto element = static_cast<std::uint32_t>(r.i32());
  if (!r.ok() || ndim < 0 || ndim > max_dimensions || (has_null != 0 && has_null != 1)) return bad("array");
  Array a;
  a.element_oid = element;
  std::size_t total = ndim > 0 ? 1 : 0;
  for (int i = 0; i < ndim; ++i) {
    const auto size = r.i32();
    r.i32();  // lower bound
    if (!r.ok() || size < 0) return bad("array");
    a.dimensions.push_back(size);
    total *= static_cast<std::size_t>(size);
    // Every element takes at least its 4-byte length, which bounds the count by the bytes at hand.
    if (total > r.remaining() / 4 + 1) return bad("array");
  }
  if (total * 4 > r.remaining()) return bad("array");
  a.elements.reserve(total);
  for (std::size_t i = 0; i < total; ++i) {
    const auto len = r.i32();
    if (!r.ok() || len < -1) return bad("array");
    if (len == -1) {
      a.elements.push_back(Value{Null{}});
      continue;
    }
    const auto bytes = r.bytes(static_cast<std::size_t>(len));
    if (!r.ok()) return bad("array");
    auto v = decode_binary(element, bytes);
    if (!v) return v;
    a.elements.push_back(std::move(*v));
  }
  if (!r.at_end()) return bad("array");
  return Value{std::move(a)};
}

}  // namespace

Result<Value> decode_binary(std::uint32_t type, std::string_view data) {
  switch (type) {
    case oid::boolean:
      if (data.size() != 1 || static_cast<unsigned char>(data[0]) > 1) return bad("bool");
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
      bool ok = false;
      auto text = numeric_text(data, ok);
      if (!ok) return bad("numeric");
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
      if (data.empty() || data[0] != 1) return bad("jsonb");
      return Value{Json{std::string(data.substr(1))}};
    case oid::inet:
    case oid::cidr: {
      ByteReader r(data);
      const auto family = r.u8();
      const auto bits = r.u8();
      const auto is_cidr = r.u8();
      const auto size = r.u8();
      if (!r.ok() || (family != 2 && family != 3) || is_cidr > 1) return bad("inet");
      const std::size_t want = family == 2 ? 4 : 16;
      if (size != want || r.remaining() != want || bits > want * 8) return bad("inet");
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
      if (!r.ok() || count < 0 || r.remaining() != (static_cast<std::size_t>(count) + 7) / 8) return bad("bit");
      return Value{BitString{count, std::string(r.rest())}};
    }
    case oid::text:
    case oid::varchar:
    case oid::bpchar:
    case oid::name:
    case oid::char_:
    case oid::unknown: return Value{std::string(data)};
    default:
      if (oid::array_element(type) != 0) return decode_array(data);
      // An unknown type in binary has no text form to fall back on; keep its bytes.
      return Value{Bytes{std::string(data)}};
  }
}

}  // namespace pgwire::detail
