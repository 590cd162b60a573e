#pragma once
// Bounds-checked little-endian reads from one packet's payload. Every read names the field it
// reads; the first read that does not fit fails the reader, which then stays failed and keeps the
// reason ("ends inside the status flags"), so a parser reads a whole packet and checks ok() once.

#include <cstdint>
#include <string>
#include <string_view>

namespace mywire::detail {

class ByteReader {
 public:
  explicit ByteReader(std::string_view data) : data_(data) {}

  bool ok() const { return reason_.empty(); }
  const std::string& reason() const { return reason_; }
  bool at_end() const { return ok() && data_.empty(); }
  std::size_t remaining() const { return data_.size(); }
  std::uint8_t peek() const { return data_.empty() ? 0 : static_cast<std::uint8_t>(data_[0]); }

  std::uint64_t fixed(std::size_t width, const char* what) {
    if (!need(width, what)) return 0;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < width; ++i) v |= std::uint64_t{static_cast<unsigned char>(data_[i])} << (8 * i);
    data_.remove_prefix(width);
    return v;
  }
  std::uint8_t u8(const char* what) { return static_cast<std::uint8_t>(fixed(1, what)); }
  std::uint16_t u16(const char* what) { return static_cast<std::uint16_t>(fixed(2, what)); }
  std::uint32_t u24(const char* what) { return static_cast<std::uint32_t>(fixed(3, what)); }
  std::uint32_t u32(const char* what) { return static_cast<std::uint32_t>(fixed(4, what)); }
  std::uint64_t u64(const char* what) { return fixed(8, what); }

  // A length-encoded integer: one byte below 0xFB, or 0xFC/0xFD/0xFE and 2, 3 or 8 bytes.
  std::uint64_t lenenc(const char* what) {
    if (!need(1, what)) return 0;
    const auto first = static_cast<std::uint8_t>(data_[0]);
    if (first < 0xFB) {
      data_.remove_prefix(1);
      return first;
    }
    if (first == 0xFB || first == 0xFF) {
      fail(std::string("has an invalid length prefix in ") + what);
      return 0;
    }
    data_.remove_prefix(1);
    const std::size_t width = first == 0xFC ? 2 : first == 0xFD ? 3 : 8;
    return fixed(width, what);
  }
  std::string_view bytes(std::uint64_t n, const char* what) {
    if (!need(n, what)) return {};
    const auto v = data_.substr(0, static_cast<std::size_t>(n));
    data_.remove_prefix(static_cast<std::size_t>(n));
    return v;
  }
  std::string_view lenenc_bytes(const char* what) {
    const auto n = lenenc(what);
    if (!ok()) return {};
    return bytes(n, what);
  }
  // Up to the next NUL, which is consumed.
  std::string_view cstr(const char* what) {
    if (!ok()) return {};
    const auto end = data_.find('\0');
    if (end == std::string_view::npos) {
      fail(std::string("ends before the NUL that closes ") + what);
      return {};
    }
    const auto v = data_.substr(0, end);
    data_.remove_prefix(end + 1);
    return v;
  }
  // Up to the next NUL when there is one, else the rest (some servers omit the last NUL).
  std::string_view cstr_or_rest() {
    if (!ok()) return {};
    const auto end = data_.find('\0');
    const auto v = data_.substr(0, end);
    data_.remove_prefix(end == std::string_view::npos ? data_.size() : end + 1);
    return v;
  }
  std::string_view rest() {
    const auto v = ok() ? data_ : std::string_view{};
    data_ = {};
    return v;
  }
  void fail(std::string reason) {
    if (reason_.empty()) reason_ = std::move(reason);
    data_ = {};
  }

 private:
  bool need(std::uint64_t n, const char* what) {
    if (!ok()) return false;
    if (data_.size() < n) {
      fail(std::string("ends inside ") + what);
      return false;
    }
    return true;
  }

  std::string_view data_;
  std::string reason_;
};

}  // namespace mywire::detail
