#pragma once
// Strict WHATWG conversions of the multi-byte code pages; used by codepage.cpp.

#include <optional>
#include <span>
#include <string>

#include "quorvane/tds/codepage.hpp"

namespace quorvane::detail {

std::optional<std::string> decode_multibyte(TextEncoding e, std::span<const std::uint8_t> bytes);
// Appends the bytes of one code point; false when the encoding has none for it.
bool encode_multibyte_code_point(TextEncoding e, char32_t cp, Bytes& out);

}  // namespace quorvane::detail
