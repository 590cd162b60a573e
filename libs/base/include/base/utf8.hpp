#pragma once
// UTF-8 checks shared by every layer and the wire clients.

#include <cstddef>
#include <string>
#include <string_view>

namespace ondrel::utf8 {

// True when `bytes` is well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF
// and no truncated sequence.
bool is_valid(std::string_view bytes) noexcept;

// Text is counted and cut in Unicode scalar values. A byte that does not start a well-formed
// sequence counts as one value of its own, so malformed input never splits or over-reads.

// The byte length of the scalar value starting at `bytes[at]` (1 for a malformed byte).
std::size_t scalar_length_at(std::string_view bytes, std::size_t at) noexcept;

// The scalar value starting at `bytes[at]`; U+FFFD for a malformed byte.
char32_t scalar_at(std::string_view bytes, std::size_t at) noexcept;

std::size_t count_scalars(std::string_view bytes) noexcept;

// The longest prefix holding at most `count` scalar values; never ends inside a sequence.
std::string_view first_scalars(std::string_view bytes, std::size_t count) noexcept;

// True for the characters with the Unicode White_Space property.
bool is_white_space(char32_t c) noexcept;

// `bytes` without White_Space characters at either end.
std::string_view trim_white_space(std::string_view bytes) noexcept;

// `bytes` with every malformed byte replaced by U+FFFD.
std::string to_valid(std::string_view bytes);

// True when no character is U+0000. In UTF-8 a zero byte is always that character, so a byte
// search is exact; names with it cannot reach a server intact.
bool has_no_nul_character(std::string_view text) noexcept;

}  // namespace ondrel::utf8
