#pragma once
// The text of a SQL Server value as result grids, pages and exports show it.

#include <cstdint>
#include <optional>
#include <string>

#include "quorvane/tds/column_data.hpp"

namespace ondrel::sqlserver {

// None for NULL. Integers in decimal, floats by the float rule below, bit as "true"/"false",
// GUIDs in upper-case 8-4-4-4-12 form, binary as "0x" and upper-case digits, decimals with exactly
// `scale` fraction digits, dates as YYYY-MM-DD, times as HH:MM:SS with their fraction digits, and a
// datetimeoffset in local time followed by its offset ("+02:00").
//
// Floats: plain positional digits (the shortest that read back as the value) for zero and for
// magnitudes from 1e-6 up to 1e21, otherwise scientific ("1E+21", "1.5E-7"); "inf", "-inf", "NaN".
std::optional<std::string> sqlserver_cell_text(const quorvane::TdsColumnData& value);

// The time of day of `increments` units of 10^-scale seconds: HH:MM:SS, then "." and exactly
// `scale` digits when the scale is above 0.
std::string sqlserver_time_text(std::uint64_t increments, std::uint8_t scale);

}  // namespace ondrel::sqlserver
