#pragma once
// Exact numerics and the date and time values of SQL Server, with their wire forms.

#include <cstdint>
#include <string>

#include "quorvane/tds/wire.hpp"

namespace quorvane {

__extension__ typedef __int128 i128;
__extension__ typedef unsigned __int128 u128;

inline constexpr std::uint8_t kMaxNumericScale = 38;

i128 pow10_i128(unsigned k);  // exact for k <= 38
std::string i128_to_string(i128 v);

class TdsNumeric {
 public:
  // Precondition: scale <= 38; decoders check scales from the wire before building one.
  static TdsNumeric new_with_scale(i128 value, std::uint8_t scale) { return TdsNumeric(value, scale); }
  i128 value() const { return value_; }
  std::uint8_t scale() const { return scale_; }
  i128 integer_part() const;
  i128 fractional_part() const;
  std::uint8_t precision() const;
  std::uint8_t encoded_len() const;
  void encode(Bytes& out) const;  // length byte, sign, magnitude
  std::string to_string() const;
  bool operator==(const TdsNumeric&) const = default;

 private:
  TdsNumeric(i128 value, std::uint8_t scale) : value_(value), scale_(scale) {}
  i128 value_ = 0;
  std::uint8_t scale_ = 0;
};

struct Date {
  std::uint32_t days = 0;  // since 0001-01-01, below 2^24
  static TdsResult<Date> make(std::uint32_t days);
  TdsStatus encode(Bytes& out) const;
  bool operator==(const Date&) const = default;
};

struct Time {
  std::uint64_t increments = 0;  // units of 10^-scale seconds since midnight
  std::uint8_t scale = 7;
  TdsResult<std::uint8_t> encoded_len() const;
  TdsStatus encode(Bytes& out) const;
  bool operator==(const Time&) const = default;
};

struct DateTime {
  std::int32_t days = 0;                   // since 1900-01-01
  std::uint32_t seconds_fragments = 0;     // 1/300 s since midnight
  void encode(Bytes& out) const;
  bool operator==(const DateTime&) const = default;
};

struct SmallDateTime {
  std::uint16_t days = 0;
  std::uint16_t seconds_fragments = 0;  // minutes since midnight
  void encode(Bytes& out) const;
  bool operator==(const SmallDateTime&) const = default;
};

struct DateTime2 {
  Date date;
  Time time;
  TdsStatus encode(Bytes& out) const;
  TdsResult<DateTime> to_datetime() const;
  bool operator==(const DateTime2&) const = default;
};

struct DateTimeOffset {
  DateTime2 datetime2;  // UTC
  std::int16_t offset = 0;  // minutes
  TdsStatus encode(Bytes& out) const;
  bool operator==(const DateTimeOffset&) const = default;
};

// Reads a time part of rlen bytes at scale n; a failure is kept by the reader.
Time read_time(WireReader& r, std::uint8_t n, std::size_t rlen);
DateTime2 read_datetime2(WireReader& r, std::uint8_t n, std::size_t rlen);
DateTimeOffset read_datetimeoffset(WireReader& r, std::uint8_t n, std::size_t rlen);

// Money writers. `width` 4 selects smallmoney, anything else money.
TdsStatus encode_money_scaled(Bytes& out, std::size_t width, i128 amount, const std::string& shown, bool with_length);
TdsStatus encode_money_f64(Bytes& out, std::size_t width, double value, bool with_length);
TdsStatus encode_money_numeric(Bytes& out, std::size_t width, const TdsNumeric& value, bool with_length);

}  // namespace quorvane
