#pragma once
// TDS packets: the 8-byte header, framing of received bytes, cutting messages into packets, and
// the SQL batch body.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quorvane/tds/wire.hpp"

namespace quorvane {

namespace packet_type {
inline constexpr std::uint8_t SqlBatch = 0x01, PreTdsV7Login = 0x02, Rpc = 0x03, TabularResult = 0x04,
                              AttentionSignal = 0x06, BulkLoad = 0x07, Fat = 0x08, TransactionManagerReq = 0x0E,
                              TdsV7Login = 0x10, Sspi = 0x11, PreLogin = 0x12;
}
namespace packet_status {
inline constexpr std::uint8_t NormalMessage = 0x00, EndOfMessage = 0x01, IgnoreEvent = 0x03, ResetConnection = 0x08,
                              ResetConnectionSkipTran = 0x10;
}

std::optional<std::string_view> packet_type_name(std::uint8_t code);

struct TdsPacketHeader {
  std::uint8_t type = 0;
  std::uint8_t status = 0;
  std::uint16_t length = 0;
  std::uint16_t spid = 0;
  std::uint8_t id = 0;
  std::uint8_t window = 0;

  static TdsPacketHeader sql_batch(std::uint8_t id) { return {packet_type::SqlBatch, 0x00, 0, 0, id, 0}; }
  static TdsPacketHeader rpc(std::uint8_t id) { return {packet_type::Rpc, 0x00, 0, 0, id, 0}; }
  static TdsPacketHeader attention(std::uint8_t id) { return {packet_type::AttentionSignal, 0x01, 0, 0, id, 0}; }
  static TdsPacketHeader login(std::uint8_t id) { return {packet_type::TdsV7Login, 0x01, 0, 0, id, 0}; }
  static TdsPacketHeader sspi(std::uint8_t id) { return {packet_type::Sspi, 0x01, 0, 0, id, 0}; }
  static TdsPacketHeader prelogin(std::uint8_t id) { return {packet_type::PreLogin, 0x01, 0, 0, id, 0}; }

  // Validates type and status; the caller guarantees 8 bytes.
  static TdsResult<TdsPacketHeader> decode(std::span<const std::uint8_t, 8> bytes);
};

struct TdsPacket {
  TdsPacketHeader header;
  Bytes payload;
  // Appends header and payload; the length field is always payload + 8.
  void encode(Bytes& out) const;
};

// Cuts whole packets from the front of a buffer of received bytes.
class TdsPacketCodec {
 public:
  struct Outcome {
    enum class Kind : std::uint8_t { Packet, NeedMore, EndOfStream };
    Kind kind = Kind::NeedMore;
    TdsPacket packet;
  };

  // `buffer` holds unconsumed received bytes; a returned packet is removed from its front.
  static TdsResult<Outcome> decode(Bytes& buffer);
  // The same once the byte stream has ended.
  static TdsResult<Outcome> decode_eof(Bytes& buffer);
};

// Splits an encoded message body into packets of at most `packet_size - 8` payload bytes, each
// with the header's type and id; the last carries status 0x01. An empty body gives no packet.
std::vector<Bytes> split_into_packets(const TdsPacketHeader& header, std::span<const std::uint8_t> body,
                                      std::size_t packet_size);

struct TdsSqlBatch {
  std::string text;
  std::uint64_t transaction_descriptor = 0;
  TdsStatus encode(Bytes& out) const;
};

// The 22-byte ALL_HEADERS block with the transaction descriptor, shared by SQL batch and RPC.
void put_all_headers(Bytes& out, std::uint64_t transaction_descriptor);

}  // namespace quorvane
