#pragma once
// B_VARCHAR and US_VARCHAR: UTF-16 strings with a one-byte or two-byte count of code units.

#include <string>
#include <string_view>

#include "quorvane/tds/wire.hpp"

namespace quorvane {

// A failure is kept by the reader; invalid UTF-16 is TdsError::Io "Invalid UTF-16 data.".
std::string read_b_varchar(WireReader& r);
std::string read_us_varchar(WireReader& r);
// Reads n code units strictly; invalid data fails the reader with `invalid`.
std::string read_utf16_units(WireReader& r, std::size_t n, const TdsError& invalid);

TdsStatus write_b_varchar(Bytes& out, std::string_view text);
TdsStatus write_us_varchar(Bytes& out, std::string_view text);

}  // namespace quorvane
