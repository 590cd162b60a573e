#pragma once
// Object ids of the built-in types this client decodes.

#include <cstdint>

namespace pgwire::oid {

inline constexpr std::uint32_t boolean = 16, bytea = 17, char_ = 18, name = 19, int8 = 20, int2 = 21, int4 = 23,
                               text = 25, oid = 26, json = 114, cidr = 650, float4 = 700, float8 = 701,
                               unknown = 705, money = 790, inet = 869, bpchar = 1042, varchar = 1043,
                               date = 1082, time = 1083, timestamp = 1114, timestamptz = 1184, interval = 1186,
                               timetz = 1266, bit = 1560, varbit = 1562, numeric = 1700, uuid = 2950,
                               jsonb = 3802;

// The element type of a built-in array type, or 0 when `array_oid` is not one.
std::uint32_t array_element(std::uint32_t array_oid);

}  // namespace pgwire::oid
