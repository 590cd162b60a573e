#pragma once
// Column values decoded from the text or binary format into typed values. Types this client does
// not know are kept as their text.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pgwire/error.hpp"
#include "pgwire/frontend.hpp"

namespace pgwire {

// Dates and times count from 2000-01-01, as the server does. The largest and smallest values of
// each count stand for infinity and -infinity.
struct Date { std::int32_t days = 0; };
struct Time { std::int64_t micros = 0; };
struct TimeTz { std::int64_t micros = 0; std::int32_t utc_offset_seconds = 0; };  // east of UTC positive
struct Timestamp { std::int64_t micros = 0; };
struct TimestampTz { std::int64_t micros = 0; };  // UTC
struct Interval { std::int64_t micros = 0; std::int32_t days = 0; std::int32_t months = 0; };
struct Uuid { std::array<std::uint8_t, 16> bytes{}; };
struct Numeric { std::string text; };  // exact decimal in the server's text form ("NaN" too)
struct Json { std::string text; };
struct Money { std::int64_t cents = 0; };
struct Bytes { std::string data; };
struct Inet {
  bool v6 = false;
  std::uint8_t prefix = 0;
  bool cidr = false;
  std::array<std::uint8_t, 16> address{};  // the first 4 bytes for IPv4
};
struct BitString {
  std::int32_t bit_count = 0;
  std::string bits;  // packed, most significant bit first
};

struct Value;
struct Array {
  std::uint32_t element_oid = 0;
  std::vector<std::int32_t> dimensions;    // empty for an empty array
  std::vector<std::int32_t> lower_bounds;  // one per dimension; 1 unless the array says otherwise
  std::vector<Value> elements;             // row-major
};

struct Null {};

struct Value {
  std::variant<Null, bool, std::int64_t, double, std::string, Bytes, Numeric, Date, Time, TimeTz, Timestamp,
               TimestampTz, Interval, Uuid, Json, Inet, BitString, Money, Array>
      v;
  bool is_null() const { return std::holds_alternative<Null>(v); }
};

inline constexpr std::int32_t date_infinity = 0x7fffffff;
inline constexpr std::int32_t date_minus_infinity = -0x7fffffff - 1;
inline constexpr std::int64_t timestamp_infinity = 0x7fffffffffffffffLL;
inline constexpr std::int64_t timestamp_minus_infinity = -0x7fffffffffffffffLL - 1;

// What a text date cannot say about itself: whether "01/02/2026" is day first. It follows the
// server's DateStyle setting ("SQL, DMY"), which a session may change at any time and which the
// server reports once the query that changed it has ended.
enum class DateOrder { mdy, dmy, ymd };
struct TextStyles {
  DateOrder order = DateOrder::mdy;
  // From the reported DateStyle; an order that is not recognised stays month first.
  static TextStyles from_parameters(std::string_view date_style);
  friend bool operator==(const TextStyles&, const TextStyles&) = default;
};

// Dates, times and intervals are read in whichever DateStyle and IntervalStyle wrote them; `styles`
// gives the day-month order. A timestamptz written with a zone abbreviation ("CET") has no known
// offset: it is kept as the server's text.
Result<Value> decode_value(std::uint32_t type_oid, Format format, std::string_view data,
                           const TextStyles& styles = {});

// Days from 2000-01-01 of a proleptic Gregorian date (year 0 is 1 BC).
std::int32_t days_from_civil(std::int64_t year, unsigned month, unsigned day);

// Binary parameter encoders for the common types.
ParamValue param_text(std::string text);
ParamValue param_null();
ParamValue param_int4(std::int32_t v);
ParamValue param_int8(std::int64_t v);
ParamValue param_float8(double v);
ParamValue param_bool(bool v);
ParamValue param_bytea(std::string bytes);

}  // namespace pgwire
