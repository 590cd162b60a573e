#pragma once
// The PRELOGIN message: what the client offers and how the server answers.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "quorvane/tds/wire.hpp"

namespace quorvane {

inline constexpr std::string_view kClientVersionText = "0.13.0";

// "a.b.c" packed one part per byte, lowest first ("0.13.0" is 0x0D00).
std::uint64_t pack_client_version(std::string_view text);

enum class TdsEncryptionLevel : std::uint8_t { Off = 0, On = 1, NotSupported = 2, Required = 3, Strict = 4 };

struct TdsTraceId {
  std::array<std::uint8_t, 16> activity_id{};  // RFC 4122 byte order
  std::uint32_t sequence = 0;
};

struct TdsPrelogin {
  std::uint32_t version = 0;
  std::uint16_t sub_build = 0;
  TdsEncryptionLevel encryption = TdsEncryptionLevel::NotSupported;
  std::optional<std::string> instance_name;
  std::uint32_t thread_id = 0;
  bool mars = false;
  std::optional<TdsTraceId> trace_id;
  bool fed_auth_required = false;
  std::optional<std::array<std::uint8_t, 32>> nonce;

  static TdsPrelogin make();
  TdsStatus encode(Bytes& out) const;
  static TdsResult<TdsPrelogin> decode(std::span<const std::uint8_t> payload);
};

}  // namespace quorvane
