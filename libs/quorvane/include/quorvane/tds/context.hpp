#pragma once
// The protocol state of one connection, read and written by the codec.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "quorvane/tds/tokens.hpp"

namespace quorvane {

inline constexpr std::uint32_t kTds72 = 0x72090002;
inline constexpr std::uint32_t kTds74 = 0x74000004;

struct TdsContext {
  std::uint32_t tds_version = kTds74;
  std::uint32_t packet_size = 4096;
  std::uint8_t packet_id = 0;
  std::uint64_t transaction_descriptor = 0;
  std::shared_ptr<const TokenColMetaData> last_meta;
  std::unordered_map<std::uint16_t, std::shared_ptr<const TokenAltMetaData>> alt_metas;
  bool lossy_utf16 = false;
  std::optional<std::chrono::nanoseconds> command_timeout;

  // Takes the id for the next message; all its packets carry it.
  std::uint8_t next_packet_id() { return packet_id++; }
  void set_last_meta(std::shared_ptr<const TokenColMetaData> meta) { last_meta = std::move(meta); }
  void insert_alt_meta(std::shared_ptr<const TokenAltMetaData> meta) { alt_metas[meta->id] = std::move(meta); }
  std::shared_ptr<const TokenAltMetaData> alt_meta(std::uint16_t id) const {
    auto it = alt_metas.find(id);
    return it == alt_metas.end() ? nullptr : it->second;
  }
};

}  // namespace quorvane
