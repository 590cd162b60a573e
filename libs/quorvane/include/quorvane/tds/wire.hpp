#pragma once
// Bounds-checked reading of wire bytes and little-endian writing. The reader is sticky: the first
// failure (a read past the end, or a check of the decoder that refuses what it read) is kept with
// its reason, every later read answers zeros or nothing, and the decoder reports the failure once
// it is back at its entry point. Nothing is thrown.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quorvane/tds/error.hpp"

namespace quorvane {

using Bytes = std::vector<std::uint8_t>;

// A cursor over bytes that are all in memory. When `streaming` is set, the bytes are only what has
// arrived so far: a read past the end records how many bytes the decoder needs in all, so that the
// caller can wait for more and decode again from the start of the token.
class WireReader {
 public:
  WireReader(std::span<const std::uint8_t> data, bool streaming = false)
      : data_(data.data()), size_(data.size()), streaming_(streaming) {}

  bool ok() const { return !error_; }
  // The first failure; only when !ok().
  const TdsError& error() const { return *error_; }
  TdsError take_error() { return std::move(*error_); }
  // Records why decoding stops. The first failure wins: a check that looks at the zeros of a
  // failed read never hides the read's own failure.
  void fail(TdsError error) {
    if (!error_) error_ = std::move(error);
  }
  void fail_protocol(std::string text) { fail(TdsError::protocol(std::move(text))); }
  // A nested reader over a part of this one: its failure becomes this reader's.
  void absorb(WireReader& inner) {
    if (!inner.ok()) fail(inner.take_error());
  }

  std::size_t pos() const { return pos_; }
  void seek(std::size_t pos) { pos_ = pos; }  // back to a position already read
  std::size_t remaining() const { return ok() ? size_ - pos_ : 0; }
  bool at_end() const { return !ok() || pos_ == size_; }
  bool starved() const { return starved_; }
  // The bytes are only what has arrived so far (a short read waits for more).
  bool streaming() const { return streaming_; }
  std::size_t needed() const { return needed_; }

  std::uint8_t u8() {
    const auto* p = take(1);
    return p ? p[0] : 0;
  }
  std::uint16_t u16() {
    const auto* p = take(2);
    return p ? static_cast<std::uint16_t>(p[0] | (p[1] << 8)) : 0;
  }
  std::uint32_t u32() {
    const auto* p = take(4);
    return p ? le32(p) : 0;
  }
  std::uint64_t u64() {
    const auto* p = take(8);
    return p ? le32(p) | (std::uint64_t{le32(p + 4)} << 32) : 0;
  }
  std::uint16_t u16_be() {
    const auto* p = take(2);
    return p ? static_cast<std::uint16_t>((p[0] << 8) | p[1]) : 0;
  }
  // N bytes; zeros once the reader has failed.
  template <std::size_t N>
  std::array<std::uint8_t, N> array() {
    std::array<std::uint8_t, N> out{};
    if (const auto* p = take(N)) std::memcpy(out.data(), p, N);
    return out;
  }
  // Empty once the reader has failed.
  Bytes bytes(std::size_t n) {
    const auto* p = take(n);
    return p ? Bytes(p, p + n) : Bytes();
  }
  std::span<const std::uint8_t> span(std::size_t n) {
    const auto* p = take(n);
    return p ? std::span<const std::uint8_t>(p, n) : std::span<const std::uint8_t>();
  }
  void skip(std::size_t n) { (void)take(n); }

  static std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
  }

 private:
  // The next n bytes, or null (and the failure recorded) when they are not all there.
  const std::uint8_t* take(std::size_t n) {
    if (error_) return nullptr;
    if (size_ - pos_ < n) {
      if (streaming_) {
        starved_ = true;
        needed_ = pos_ + n;
      } else {
        pos_ = size_;
      }
      error_ = TdsError::eof();
      return nullptr;
    }
    const std::uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool streaming_;
  bool starved_ = false;
  std::size_t needed_ = 0;
  std::optional<TdsError> error_;
};

inline void put_u8(Bytes& out, std::uint8_t v) { out.push_back(v); }
inline void put_u16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put_u32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void put_u64(Bytes& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void put_u16_be(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}
inline void set_u32(Bytes& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void put_bytes(Bytes& out, std::span<const std::uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// Lower-case hexadecimal without prefix or leading zeros.
inline std::string hex_lower(unsigned v) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  do {
    s.insert(s.begin(), digits[v & 0xF]);
    v >>= 4;
  } while (v != 0);
  return s;
}

}  // namespace quorvane
