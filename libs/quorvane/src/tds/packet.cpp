#include "quorvane/tds/packet.hpp"

#include <algorithm>

#include "base/status_macros.hpp"
#include "quorvane/tds/utf16.hpp"

namespace quorvane {

std::optional<std::string_view> packet_type_name(std::uint8_t code) {
  switch (code) {
    case 0x01: return "SQLBatch";
    case 0x02: return "PreTDSv7Login";
    case 0x03: return "Rpc";
    case 0x04: return "TabularResult";
    case 0x06: return "AttentionSignal";
    case 0x07: return "BulkLoad";
    case 0x08: return "Fat";
    case 0x0E: return "TransactionManagerReq";
    case 0x10: return "TDSv7Login";
    case 0x11: return "Sspi";
    case 0x12: return "PreLogin";
    default: return std::nullopt;
  }
}

TdsResult<TdsPacketHeader> TdsPacketHeader::decode(std::span<const std::uint8_t, 8> b) {
  if (!packet_type_name(b[0])) return fail(TdsError::protocol("header: invalid packet type: " + std::to_string(b[0])));
  switch (b[1]) {
    case 0x00: case 0x01: case 0x03: case 0x08: case 0x10: break;
    default: return fail(TdsError::protocol("header: invalid packet status"));
  }
  TdsPacketHeader h;
  h.type = b[0];
  h.status = b[1];
  h.length = static_cast<std::uint16_t>((b[2] << 8) | b[3]);
  h.spid = static_cast<std::uint16_t>((b[4] << 8) | b[5]);
  h.id = b[6];
  h.window = b[7];
  return h;
}

void TdsPacket::encode(Bytes& out) const {
  const std::size_t start = out.size();
  out.push_back(header.type);
  out.push_back(header.status);
  put_u16_be(out, header.length);
  put_u16_be(out, header.spid);
  out.push_back(header.id);
  out.push_back(header.window);
  put_bytes(out, payload);
  const std::size_t total = payload.size() + 8;
  out[start + 2] = static_cast<std::uint8_t>(total >> 8);
  out[start + 3] = static_cast<std::uint8_t>(total);
}

TdsResult<TdsPacketCodec::Outcome> TdsPacketCodec::decode(Bytes& buffer) {
  if (buffer.size() < 8) {
    buffer.reserve(buffer.size() + 8);
    return Outcome{};
  }
  const std::size_t length = (buffer[2] << 8) | buffer[3];
  if (buffer.size() < length) {
    buffer.reserve(length);
    return Outcome{};
  }
  if (length < 8) return fail(TdsError::protocol("Invalid packet length"));
  ONDREL_ASSIGN_OR_RETURN(auto header, TdsPacketHeader::decode(std::span<const std::uint8_t, 8>(buffer.data(), 8)));
  Outcome out;
  out.kind = Outcome::Kind::Packet;
  TdsPacket& packet = out.packet;
  packet.header = header;
  packet.payload.assign(buffer.begin() + 8, buffer.begin() + static_cast<std::ptrdiff_t>(length));
  buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length));
  return out;
}

TdsResult<TdsPacketCodec::Outcome> TdsPacketCodec::decode_eof(Bytes& buffer) {
  auto outcome = decode(buffer);
  if (!outcome || outcome->kind != Outcome::Kind::NeedMore) return outcome;
  if (buffer.empty()) return Outcome{Outcome::Kind::EndOfStream, {}};
  return fail(TdsError::io(IoKind::Other, "bytes remaining on stream"));
}

std::vector<Bytes> split_into_packets(const TdsPacketHeader& header, std::span<const std::uint8_t> body,
                                      std::size_t packet_size) {
  std::vector<Bytes> packets;
  const std::size_t limit = packet_size - 8;
  std::size_t at = 0;
  while (at < body.size()) {
    const std::size_t n = std::min(limit, body.size() - at);
    Bytes p;
    p.reserve(n + 8);
    TdsPacket framed;
    framed.header = header;
    framed.header.status = at + n == body.size() ? 0x01 : 0x00;
    framed.header.length = static_cast<std::uint16_t>(n + 8);
    p.push_back(framed.header.type);
    p.push_back(framed.header.status);
    put_u16_be(p, framed.header.length);
    put_u16_be(p, framed.header.spid);
    p.push_back(framed.header.id);
    p.push_back(framed.header.window);
    p.insert(p.end(), body.begin() + static_cast<std::ptrdiff_t>(at), body.begin() + static_cast<std::ptrdiff_t>(at + n));
    packets.push_back(std::move(p));
    at += n;
  }
  return packets;
}

void put_all_headers(Bytes& out, std::uint64_t transaction_descriptor) {
  put_u32(out, 22);
  put_u32(out, 18);
  put_u16(out, 2);
  put_u64(out, transaction_descriptor);
  put_u32(out, 1);
}

TdsStatus TdsSqlBatch::encode(Bytes& out) const {
  put_all_headers(out, transaction_descriptor);
  if (!append_utf16le(out, text)) return fail(TdsError::utf8());
  return {};
}

}  // namespace quorvane
