#include "quorvane/tds/values.hpp"
#include "base/status_macros.hpp"

#include <cmath>
#include <charconv>
#include <limits>

namespace quorvane {

i128 pow10_i128(unsigned k) {
  i128 result = 1;
  i128 base = 10;
  while (k > 0) {
    if (k & 1) result *= base;
    k >>= 1;
    if (k > 0) base *= base;
  }
  return result;
}

static std::string u128_to_string(u128 v) {
  std::string s;
  do {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v != 0);
  return s;
}

static u128 magnitude(i128 v) { return v < 0 ? u128(0) - u128(v) : u128(v); }

std::string i128_to_string(i128 v) { return (v < 0 ? "-" : "") + u128_to_string(magnitude(v)); }

i128 TdsNumeric::integer_part() const { return scale_ == 0 ? value_ : value_ / pow10_i128(scale_); }
i128 TdsNumeric::fractional_part() const { return value_ - integer_part() * pow10_i128(scale_); }

std::uint8_t TdsNumeric::precision() const {
  i128 q = integer_part();
  unsigned digits = 1;
  while (q > 9 || q < -9) {
    q /= 10;
    ++digits;
  }
  return static_cast<std::uint8_t>(scale_ + digits);
}

std::uint8_t TdsNumeric::encoded_len() const {
  const auto p = precision();
  if (p <= 9) return 5;
  if (p <= 19) return 9;
  if (p <= 28) return 13;
  return 17;
}

void TdsNumeric::encode(Bytes& out) const {
  const auto len = encoded_len();
  out.push_back(len);
  out.push_back(value_ < 0 ? 0 : 1);
  const u128 m = magnitude(value_);
  for (int i = 0; i < len - 1; ++i) out.push_back(static_cast<std::uint8_t>(m >> (8 * i)));
}

std::string TdsNumeric::to_string() const {
  std::string frac = u128_to_string(magnitude(fractional_part()));
  while (frac.size() < scale_) frac.insert(frac.begin(), '0');
  return (value_ < 0 ? "-" : "") + u128_to_string(magnitude(integer_part())) + "." + frac;
}

TdsResult<Date> Date::make(std::uint32_t days) {
  if (days > 0xFFFFFF) return fail(TdsError::protocol("date day count " + std::to_string(days) + " is out of the 3-byte range"));
  return Date{days};
}

TdsStatus Date::encode(Bytes& out) const {
  if (days > 0xFFFFFF) return fail(TdsError::protocol("date day count " + std::to_string(days) + " is out of the 3-byte range"));
  for (int i = 0; i < 3; ++i) out.push_back(static_cast<std::uint8_t>(days >> (8 * i)));
  return {};
}

TdsResult<std::uint8_t> Time::encoded_len() const {
  if (scale <= 2) return std::uint8_t{3};
  if (scale <= 4) return std::uint8_t{4};
  if (scale <= 7) return std::uint8_t{5};
  return fail(TdsError::protocol("timen: invalid scale " + std::to_string(scale)));
}

TdsStatus Time::encode(Bytes& out) const {
  ONDREL_ASSIGN_OR_RETURN(auto len, encoded_len());
  const unsigned bytes = len;
  if (increments >> (8 * bytes) != 0) {
    return fail(TdsError::protocol("time increments " + std::to_string(increments) + " do not fit the " +
                                   std::to_string(bytes) + "-byte field for scale " + std::to_string(scale)));
  }
  for (unsigned i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(increments >> (8 * i)));
  return {};
}

void DateTime::encode(Bytes& out) const {
  put_u32(out, static_cast<std::uint32_t>(days));
  put_u32(out, seconds_fragments);
}

void SmallDateTime::encode(Bytes& out) const {
  put_u16(out, days);
  put_u16(out, seconds_fragments);
}

TdsStatus DateTime2::encode(Bytes& out) const {
  ONDREL_RETURN_IF_ERROR(time.encode(out));
  return date.encode(out);
}

TdsStatus DateTimeOffset::encode(Bytes& out) const {
  ONDREL_RETURN_IF_ERROR(datetime2.encode(out));
  put_u16(out, static_cast<std::uint16_t>(offset));
  return {};
}

TdsResult<DateTime> DateTime2::to_datetime() const {
  constexpr std::uint32_t kDaysTo1900 = 693595;
  if (date.days < kDaysTo1900) {
    return fail(TdsError::conversion("invalid datetime, expecting a date not earlier than 1900-01-01 but got " +
                                     std::to_string(date.days) + " days after year 1"));
  }
  if (time.scale > 9) {
    return fail(TdsError::protocol("invalid datetime2 scale " + std::to_string(time.scale) + ", expected 0..=9"));
  }
  const u128 nanos = u128(time.increments) * u128(pow10_i128(9 - time.scale));
  const u128 ticks = nanos * 300 / 1000000000;
  return DateTime{static_cast<std::int32_t>(date.days - kDaysTo1900), static_cast<std::uint32_t>(ticks)};
}

Time read_time(WireReader& r, std::uint8_t n, std::size_t rlen) {
  std::uint64_t inc;
  if (n <= 2 && rlen == 3) {
    inc = r.u16();
    inc |= std::uint64_t{r.u8()} << 16;
  } else if (n >= 3 && n <= 4 && rlen == 4) {
    inc = r.u32();
  } else if (n >= 5 && n <= 7 && rlen == 5) {
    inc = r.u32();
    inc |= std::uint64_t{r.u8()} << 32;
  } else {
    r.fail_protocol("timen: invalid length " + std::to_string(n));
    return Time{0, n};
  }
  return Time{inc, n};
}

DateTime2 read_datetime2(WireReader& r, std::uint8_t n, std::size_t rlen) {
  const Time t = read_time(r, n, rlen);
  const auto p = r.array<3>();
  return DateTime2{Date{std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16)}, t};
}

DateTimeOffset read_datetimeoffset(WireReader& r, std::uint8_t n, std::size_t rlen) {
  const DateTime2 dt = read_datetime2(r, n, rlen);
  return DateTimeOffset{dt, static_cast<std::int16_t>(r.u16())};
}

TdsStatus encode_money_scaled(Bytes& out, std::size_t width, i128 amount, const std::string& shown, bool with_length) {
  if (width == 4) {
    if (amount < std::numeric_limits<std::int32_t>::min() || amount > std::numeric_limits<std::int32_t>::max()) {
      return fail(TdsError::bulk_input("money: value " + shown +
                                       " is out of range for smallmoney (-214_748.3648 ..= 214_748.3647)"));
    }
    if (with_length) out.push_back(4);
    put_u32(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(amount)));
    return {};
  }
  if (amount < std::numeric_limits<std::int64_t>::min() || amount > std::numeric_limits<std::int64_t>::max()) {
    return fail(TdsError::bulk_input("money: value " + shown +
                                     " is out of range for money (-922_337_203_685_477.5808 ..= 922_337_203_685_477.5807)"));
  }
  if (with_length) out.push_back(8);
  const auto v = static_cast<std::uint64_t>(static_cast<std::int64_t>(amount));
  put_u32(out, static_cast<std::uint32_t>(v >> 32));
  put_u32(out, static_cast<std::uint32_t>(v));
  return {};
}

// Shortest text that reads back as the same double.
static std::string float_text(double v) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

TdsStatus encode_money_f64(Bytes& out, std::size_t width, double value, bool with_length) {
  if (!std::isfinite(value)) {
    return fail(TdsError::bulk_input("money: value " + float_text(value) + " is not finite (NaN/Inf cannot be encoded)"));
  }
  const double scaled = std::round(value * 10000.0);
  i128 amount;
  if (scaled >= 1.7e38) amount = std::numeric_limits<i128>::max();
  else if (scaled <= -1.7e38) amount = std::numeric_limits<i128>::min();
  else amount = static_cast<i128>(scaled);
  return encode_money_scaled(out, width, amount, float_text(value), with_length);
}

TdsStatus encode_money_numeric(Bytes& out, std::size_t width, const TdsNumeric& n, bool with_length) {
  i128 scaled;
  const i128 v = n.value();
  if (n.scale() == 4) {
    scaled = v;
  } else if (n.scale() < 4) {
    if (__builtin_mul_overflow(v, pow10_i128(4 - n.scale()), &scaled)) {
      return fail(TdsError::bulk_input("money: value " + n.to_string() + " overflows while rescaling to money"));
    }
  } else {
    const i128 d = pow10_i128(n.scale() - 4);
    i128 q = v / d;
    const i128 r = v - q * d;
    if (2 * (r < 0 ? -r : r) >= d) q += v < 0 ? -1 : 1;
    scaled = q;
  }
  return encode_money_scaled(out, width, scaled, n.to_string(), with_length);
}

}  // namespace quorvane
