#pragma once
// Bytes written as hexadecimal digits, as result grids and key texts show binary values.

#include <span>
#include <string>
#include <string_view>

namespace ondrel::value_text {

inline constexpr std::string_view kUpperHexDigits = "0123456789ABCDEF";
inline constexpr std::string_view kLowerHexDigits = "0123456789abcdef";

// Appends two digits per byte, high half first, from `digits` (one of the alphabets above). Room
// for the whole text is reserved first, so a large value costs one allocation.
void push_hex(std::string& out, std::span<const std::byte> bytes, std::string_view digits);
void push_hex(std::string& out, std::string_view bytes, std::string_view digits);

// `prefix` followed by the bytes in lower-case digits.
std::string hex_encode_append(std::string_view prefix, std::string_view bytes);

}  // namespace ondrel::value_text
