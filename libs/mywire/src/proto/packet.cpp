#include "mywire/packet.hpp"

#include <zlib.h>

#include <limits>

#include "mywire/protocol.hpp"

namespace mywire {
namespace {

std::size_t u24_at(std::string_view data, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(data.data() + at);
  return std::size_t{p[0]} | (std::size_t{p[1]} << 8) | (std::size_t{p[2]} << 16);
}

void put_u24(std::string& out, std::size_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
  out.push_back(static_cast<char>((v >> 16) & 0xFF));
}

ondrel::Unexpected<Error> out_of_order(std::uint8_t got, std::uint8_t due) {
  return fail(ErrorKind::protocol, "packet out of order: sequence number " + std::to_string(got) + " where " +
                                       std::to_string(due) + " was due");
}

ondrel::Unexpected<Error> too_long(std::size_t limit) {
  return fail(ErrorKind::protocol, "the server sent a packet longer than the limit of " + std::to_string(limit) + " bytes");
}

}  // namespace

Result<std::optional<Packet>> PacketFramer::next(std::string_view held) {
  // Walk the chunks first without consuming anything, so an incomplete packet leaves no trace.
  std::size_t at = 0;
  std::size_t total = 0;
  std::size_t chunks = 0;
  std::uint8_t due = sequence_;
  for (;;) {
    if (held.size() - at < 4) {
      needed_ = at + 4;
      return std::optional<Packet>{};
    }
    const std::size_t len = u24_at(held, at);
    const auto seq = static_cast<std::uint8_t>(held[at + 3]);
    if (check_sequence_ && seq != due) return out_of_order(seq, due);
    if (len > max_payload_ - total) return too_long(max_payload_);
    if (held.size() - at - 4 < len) {
      needed_ = at + 4 + len;
      return std::optional<Packet>{};
    }
    total += len;
    ++chunks;
    ++due;
    at += 4 + len;
    if (len < max_packet_chunk) break;
  }
  sequence_ = due;
  needed_ = 4;
  if (chunks == 1) return std::optional<Packet>(Packet{held.substr(4, total), at});
  joined_.clear();
  joined_.reserve(total);
  for (std::size_t pos = 0; pos < at;) {
    const std::size_t len = u24_at(held, pos);
    joined_.append(held.substr(pos + 4, len));
    pos += 4 + len;
  }
  return std::optional<Packet>(Packet{joined_, at});
}

void PacketFramer::append(std::string& out, std::string_view payload) {
  // A payload that is an exact multiple of the chunk size ends with an empty chunk.
  for (;;) {
    const std::size_t len = std::min(payload.size(), max_packet_chunk);
    put_u24(out, len);
    out.push_back(static_cast<char>(sequence_++));
    out.append(payload.substr(0, len));
    payload.remove_prefix(len);
    if (len < max_packet_chunk) break;
  }
}

Result<std::size_t> CompressionFramer::next(std::string_view held, std::string& plain) {
  if (held.size() < 7) {
    needed_ = 7;
    return std::size_t{0};
  }
  const std::size_t len = u24_at(held, 0);
  const auto seq = static_cast<std::uint8_t>(held[3]);
  const std::size_t plain_len = u24_at(held, 4);
  if (seq != sequence_) return out_of_order(seq, sequence_);
  if (len > max_payload_ || plain_len > max_payload_) return too_long(max_payload_);
  if (held.size() - 7 < len) {
    needed_ = 7 + len;
    return std::size_t{0};
  }
  const auto body = held.substr(7, len);
  if (plain_len == 0) {
    plain.append(body);
  } else {
    const std::size_t start = plain.size();
    plain.resize(start + plain_len);
    uLongf produced = static_cast<uLongf>(plain_len);
    const int rc = uncompress(reinterpret_cast<Bytef*>(plain.data() + start), &produced,
                              reinterpret_cast<const Bytef*>(body.data()), static_cast<uLong>(body.size()));
    if (rc != Z_OK || produced != plain_len) {
      plain.resize(start);
      return fail(ErrorKind::protocol, "a compressed packet does not inflate to its announced length");
    }
  }
  ++sequence_;
  needed_ = 7;
  return 7 + len;
}

void CompressionFramer::append(std::string& out, std::string_view plain) {
  constexpr std::size_t worth_compressing = 50;
  while (!plain.empty()) {
    const auto piece = plain.substr(0, max_packet_chunk);
    plain.remove_prefix(piece.size());
    const std::size_t header = out.size();
    out.append(7, '\0');
    bool compressed = false;
    if (piece.size() >= worth_compressing) {
      uLongf room = compressBound(static_cast<uLong>(piece.size()));
      out.resize(header + 7 + room);
      const int rc = compress(reinterpret_cast<Bytef*>(out.data() + header + 7), &room,
                              reinterpret_cast<const Bytef*>(piece.data()), static_cast<uLong>(piece.size()));
      compressed = rc == Z_OK && room < piece.size();
      out.resize(compressed ? header + 7 + room : header + 7);
    }
    if (!compressed) out.append(piece);
    const std::size_t body = out.size() - header - 7;
    std::string head;
    put_u24(head, body);
    head.push_back(static_cast<char>(sequence_++));
    put_u24(head, compressed ? piece.size() : 0);
    out.replace(header, 7, head);
  }
}

}  // namespace mywire
