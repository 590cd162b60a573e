#pragma once
// UTF-8 checks shared by every layer.

#include <string_view>

namespace ondrel::utf8 {

// True when `bytes` is well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF
// and no truncated sequence.
bool is_valid(std::string_view bytes) noexcept;

}  // namespace ondrel::utf8
