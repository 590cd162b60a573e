#pragma once
// Framing of the protocol's packets: a 3-byte length and a sequence number before each payload;
// a payload of 0xFFFFFF bytes or more goes out in chunks and is joined again on receipt. Every
// packet's sequence number is checked against the one due, and no payload may grow past the
// framer's limit, so a peer that is confused or hostile is refused before memory is reserved.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mywire/error.hpp"

namespace mywire {

inline constexpr std::size_t default_max_payload = 256u * 1024 * 1024;

struct Packet {
  std::string_view payload;  // valid until the next call to the framer or a change of the held bytes
  std::size_t consumed = 0;  // bytes of the held data that this packet took, headers included
};

class PacketFramer {
 public:
  explicit PacketFramer(std::size_t max_payload = default_max_payload) : max_payload_(max_payload) {}

  // A command starts a new conversation: the client's first packet is number 0.
  void reset_sequence() { sequence_ = 0; }
  std::uint8_t sequence() const { return sequence_; }
  // Under compression the compressed frames carry the checked numbers; the packets inside them
  // are taken as they come.
  void set_check_sequence(bool check) { check_sequence_ = check; }
  std::size_t max_payload() const { return max_payload_; }

  // Frames the next whole packet at the start of `held`: nullopt while it has not all arrived
  // (then needed() tells how many bytes `held` should have).
  Result<std::optional<Packet>> next(std::string_view held);
  std::size_t needed() const { return needed_; }

  // Appends `payload` as one packet (in chunks when long), numbered on from the current sequence.
  void append(std::string& out, std::string_view payload);

 private:
  std::size_t max_payload_;
  std::uint8_t sequence_ = 0;
  bool check_sequence_ = true;
  std::size_t needed_ = 4;
  std::string joined_;
};

// The compression layer: each frame carries the compressed length, its own sequence number and
// the length before compression (0: the payload was sent as it is). Frames hold packets of the
// plain layer, or pieces of them.
class CompressionFramer {
 public:
  explicit CompressionFramer(std::size_t max_payload = default_max_payload) : max_payload_(max_payload) {}

  void reset_sequence() { sequence_ = 0; }
  std::uint8_t sequence() const { return sequence_; }

  // Takes the next whole frame from the start of `held` and appends its plain bytes to `plain`;
  // answers the bytes taken from `held`, 0 while the frame has not all arrived.
  Result<std::size_t> next(std::string_view held, std::string& plain);
  std::size_t needed() const { return needed_; }

  // Appends `plain` as frames; payloads below 50 bytes are not worth compressing.
  void append(std::string& out, std::string_view plain);

 private:
  std::size_t max_payload_;
  std::uint8_t sequence_ = 0;
  std::size_t needed_ = 7;
};

}  // namespace mywire
