#pragma once
// Builders for protocol bytes in tests, so each case spells out its packet field by field as the
// protocol documentation lays it out.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace mywire::test {

inline std::string bytes(std::initializer_list<unsigned> values) {
  std::string s;
  for (const unsigned v : values) s.push_back(static_cast<char>(v));
  return s;
}
inline std::string le(std::uint64_t v, std::size_t width) {
  std::string s;
  for (std::size_t i = 0; i < width; ++i) s.push_back(i < 8 ? static_cast<char>((v >> (8 * i)) & 0xFF) : 0);
  return s;
}
inline std::string lenenc(std::uint64_t v) {
  if (v < 0xFB) return le(v, 1);
  if (v <= 0xFFFF) return bytes({0xFC}) + le(v, 2);
  if (v <= 0xFFFFFF) return bytes({0xFD}) + le(v, 3);
  return bytes({0xFE}) + le(v, 8);
}
inline std::string lenstr(std::string_view s) { return lenenc(s.size()) + std::string(s); }
inline std::string cstr(std::string_view s) { return std::string(s) + std::string(1, '\0'); }
// A whole packet: 3-byte length, sequence number, payload.
inline std::string packet(std::uint8_t sequence, std::string_view payload) {
  return le(payload.size(), 3) + le(sequence, 1) + std::string(payload);
}

// An OK packet as a 4.1 server with session tracking sends it.
inline std::string ok_payload(std::uint64_t affected, std::uint64_t insert_id, std::uint16_t status,
                              std::uint16_t warnings, std::uint8_t header = 0x00) {
  return le(header, 1) + lenenc(affected) + lenenc(insert_id) + le(status, 2) + le(warnings, 2);
}
inline std::string err_payload(std::uint16_t code, std::string_view state, std::string_view message) {
  return bytes({0xFF}) + le(code, 2) + "#" + std::string(state) + std::string(message);
}
// A column definition: catalog "def", then names, fixed fields.
inline std::string column_payload(std::string_view name, std::uint8_t type, std::uint16_t charset = 45,
                                  std::uint16_t flags = 0, std::uint8_t decimals = 0) {
  return lenstr("def") + lenstr("db") + lenstr("t") + lenstr("t") + lenstr(name) + lenstr(name) + lenenc(0x0c) +
         le(charset, 2) + le(255, 4) + le(type, 1) + le(flags, 2) + le(decimals, 1) + le(0, 2);
}

}  // namespace mywire::test
