#pragma once
// Little-endian writes for the client's messages.

#include <cstdint>
#include <string>
#include <string_view>

namespace mywire::detail {

inline void put_fixed(std::string& out, std::uint64_t v, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline void put_lenenc(std::string& out, std::uint64_t v) {
  if (v < 0xFB) {
    out.push_back(static_cast<char>(v));
  } else if (v <= 0xFFFF) {
    out.push_back(static_cast<char>(0xFC));
    put_fixed(out, v, 2);
  } else if (v <= 0xFFFFFF) {
    out.push_back(static_cast<char>(0xFD));
    put_fixed(out, v, 3);
  } else {
    out.push_back(static_cast<char>(0xFE));
    put_fixed(out, v, 8);
  }
}

inline void put_lenenc_bytes(std::string& out, std::string_view bytes) {
  put_lenenc(out, bytes.size());
  out.append(bytes);
}

}  // namespace mywire::detail
