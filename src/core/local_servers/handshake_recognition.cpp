#include "core/local_servers/handshake_recognition.hpp"

#include <algorithm>

#include "base/ascii.hpp"

namespace ondrel::local_servers {

std::optional<std::string_view> engine_from_ssl_answer(std::uint8_t answer) noexcept {
  if (answer == 'S' || answer == 'N') return kPostgresEngine;
  return std::nullopt;
}

std::optional<std::size_t> mysql_greeting_length(std::span<const std::uint8_t, kMysqlHeaderLength> header) noexcept {
  const std::size_t length = header[0] | (std::size_t{header[1]} << 8) | (std::size_t{header[2]} << 16);
  if (header[3] != 0 || length < 1 || length > kMysqlGreetingMaxLength) return std::nullopt;
  return length;
}

namespace {

constexpr std::uint8_t kProtocolVersion10 = 10;
constexpr std::uint8_t kErrorPacket = 0xFF;

// Bytes that are not UTF-8 never contain ASCII letters, so looking for the name in the raw bytes
// finds what a replaced and lower-cased text would show.
bool names_mariadb(std::span<const std::uint8_t> version) noexcept {
  constexpr std::string_view kName = "mariadb";
  const auto found = std::search(version.begin(), version.end(), kName.begin(), kName.end(),
                                 [](std::uint8_t byte, char wanted) { return ascii::to_lower(static_cast<char>(byte)) == wanted; });
  return found != version.end();
}

}  // namespace

std::optional<std::string_view> engine_from_mysql_greeting(std::span<const std::uint8_t> payload) noexcept {
  if (payload.empty()) return std::nullopt;
  if (payload[0] == kErrorPacket) return kMysqlEngine;
  if (payload[0] != kProtocolVersion10) return std::nullopt;
  const auto rest = payload.subspan(1);
  const auto end = std::find(rest.begin(), rest.end(), std::uint8_t{0});
  if (end == rest.end()) return std::nullopt;
  const auto version = rest.first(static_cast<std::size_t>(end - rest.begin()));
  return names_mariadb(version) ? kMariadbEngine : kMysqlEngine;
}

namespace {

constexpr std::uint8_t kTabularResult = 4;
constexpr std::uint8_t kOptionTerminator = 0xFF;
constexpr std::uint8_t kOptionVersion = 0;
constexpr std::uint8_t kLastKnownOption = 8;
constexpr std::size_t kOptionEntryLength = 5;
constexpr std::size_t kVersionMinLength = 6;

std::size_t big_endian_16(std::uint8_t high, std::uint8_t low) noexcept { return (std::size_t{high} << 8) | low; }

}  // namespace

std::optional<std::size_t> sqlserver_answer_payload_length(std::span<const std::uint8_t, kTdsHeaderLength> header) noexcept {
  const std::size_t length = big_endian_16(header[2], header[3]);
  if (header[0] != kTabularResult || length <= kTdsHeaderLength || length > kTdsAnswerMaxLength) return std::nullopt;
  return length - kTdsHeaderLength;
}

std::optional<std::string_view> engine_from_prelogin_answer(std::span<const std::uint8_t> payload) noexcept {
  bool has_version = false;
  for (std::size_t at = 0; at < payload.size(); at += kOptionEntryLength) {
    const std::uint8_t token = payload[at];
    if (token == kOptionTerminator) return has_version ? std::optional(kSqlServerEngine) : std::nullopt;
    if (payload.size() - at < kOptionEntryLength || token > kLastKnownOption) return std::nullopt;
    const std::size_t offset = big_endian_16(payload[at + 1], payload[at + 2]);
    const std::size_t length = big_endian_16(payload[at + 3], payload[at + 4]);
    if (offset + length > payload.size()) return std::nullopt;
    if (token == kOptionVersion && length >= kVersionMinLength) has_version = true;
  }
  return std::nullopt;  // no terminator
}

}  // namespace ondrel::local_servers
