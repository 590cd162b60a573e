#pragma once
// The operating system's secure random source.

#include <cstdint>
#include <span>

namespace ondrel::platform {

// Fills the buffer; false when the source failed (the buffer content is then unspecified).
bool fill_secure_random(std::span<std::uint8_t> buffer) noexcept;

}  // namespace ondrel::platform
