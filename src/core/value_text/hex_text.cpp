#include "core/value_text/hex_text.hpp"

#include <cstdint>

namespace ondrel::value_text {

void push_hex(std::string& out, std::span<const std::byte> bytes, std::string_view digits) {
  out.reserve(out.size() + bytes.size() * 2);
  for (const std::byte byte : bytes) {
    const auto value = std::to_integer<std::uint8_t>(byte);
    out += digits[value >> 4];
    out += digits[value & 0x0F];
  }
}

void push_hex(std::string& out, std::string_view bytes, std::string_view digits) {
  push_hex(out, std::as_bytes(std::span<const char>(bytes.data(), bytes.size())), digits);
}

std::string hex_encode_append(std::string_view prefix, std::string_view bytes) {
  std::string out(prefix);
  push_hex(out, bytes, kLowerHexDigits);
  return out;
}

}  // namespace ondrel::value_text
