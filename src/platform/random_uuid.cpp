#include "platform/random_uuid.hpp"

#include <array>
#include <cstdint>

#include "platform/secure_random.hpp"

namespace ondrel::platform {

std::optional<std::string> random_uuid_v4() {
  std::array<std::uint8_t, 16> bytes{};
  if (!fill_secure_random(bytes)) return std::nullopt;
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0f];
  }
  return text;
}

}  // namespace ondrel::platform
