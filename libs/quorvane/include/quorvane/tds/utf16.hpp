#pragma once
// Conversions between the UTF-8 text that the client hands out and the UTF-16LE of the wire.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "quorvane/tds/wire.hpp"

namespace quorvane {

// Number of UTF-16 code units of a UTF-8 text; nullopt when the text is not valid UTF-8.
std::optional<std::size_t> utf16_length(std::string_view utf8);

// Appends the text as UTF-16LE; false (with nothing appended) when it is not valid UTF-8.
bool append_utf16le(Bytes& out, std::string_view utf8);

enum class Utf16Mode { Strict, Lossy };

// Decodes little-endian UTF-16 code units (bytes.size() must be even). Strict: nullopt on an
// unpaired surrogate. Lossy: each unpaired surrogate becomes U+FFFD.
std::optional<std::string> decode_utf16le(std::span<const std::uint8_t> bytes, Utf16Mode mode);

void append_utf8(std::string& out, char32_t cp);

}  // namespace quorvane
