#pragma once
// Typed values from a row's cells, for every column type, from the text and the binary forms.
// Text and byte values point into the batch they came from.

#include <cstdint>
#include <string_view>
#include <variant>

#include "mywire/error.hpp"
#include "mywire/messages.hpp"
#include "mywire/rows.hpp"

namespace mywire {

struct Null {
  friend bool operator==(Null, Null) = default;
};
// Characters in the connection's character set (utf8mb4 unless the caller changes it).
struct Text {
  std::string_view value;
  friend bool operator==(const Text&, const Text&) = default;
};
// Bytes: any column in the binary character set (63), BIT, GEOMETRY and VECTOR.
struct Bytes {
  std::string_view value;
  friend bool operator==(const Bytes&, const Bytes&) = default;
};
// DECIMAL as the server wrote it: an optional sign, digits and an optional fraction.
struct Decimal {
  std::string_view value;
  friend bool operator==(const Decimal&, const Decimal&) = default;
};
struct Date {
  std::uint16_t year = 0;
  std::uint8_t month = 0;
  std::uint8_t day = 0;
  friend bool operator==(const Date&, const Date&) = default;
};
struct DateTime {
  Date date;
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint32_t microsecond = 0;
  friend bool operator==(const DateTime&, const DateTime&) = default;
};
// A TIME is a duration (-838:59:59 to 838:59:59), not a time of day.
struct Time {
  bool negative = false;
  std::uint32_t hours = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint32_t microsecond = 0;
  friend bool operator==(const Time&, const Time&) = default;
};

using Value = std::variant<Null, std::int64_t, std::uint64_t, float, double, Decimal, Text, Bytes, Date, DateTime, Time>;

// `raw` is a cell of a batch of the given format (nullopt for NULL).
Result<Value> decode_value(const Column& column, RowFormat format, std::optional<std::string_view> raw);

}  // namespace mywire
