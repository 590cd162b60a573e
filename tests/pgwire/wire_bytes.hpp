#pragma once
// Small builders of protocol bytes for tests, independent of the client's encoder.

#include <cstdint>
#include <string>
#include <string_view>

namespace pgwire::test {

inline std::string be32(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  return {static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8), static_cast<char>(u)};
}
inline std::string be16(std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  return {static_cast<char>(u >> 8), static_cast<char>(u)};
}
inline std::string be64(std::int64_t v) {
  return be32(static_cast<std::int32_t>(static_cast<std::uint64_t>(v) >> 32)) +
         be32(static_cast<std::int32_t>(static_cast<std::uint64_t>(v) & 0xffffffffu));
}
inline std::string cstr(std::string_view s) { return std::string(s) + '\0'; }
inline std::string msg(char type, const std::string& body) {
  return std::string(1, type) + be32(static_cast<std::int32_t>(body.size() + 4)) + body;
}

}  // namespace pgwire::test
