#pragma once
// Bounds-checked reads from a message body. Every read fails once the body is exhausted and the
// reader then stays failed, so a parser can read a whole message and check ok() once.

#include <cstdint>
#include <string_view>

namespace pgwire::detail {

class ByteReader {
 public:
  explicit ByteReader(std::string_view data) : data_(data) {}

  bool ok() const { return ok_; }
  bool at_end() const { return ok_ && data_.empty(); }
  std::size_t remaining() const { return data_.size(); }

  std::uint8_t u8() {
    if (!need(1)) return 0;
    const auto v = static_cast<std::uint8_t>(data_[0]);
    data_.remove_prefix(1);
    return v;
  }
  std::int16_t i16() {
    if (!need(2)) return 0;
    const auto v = static_cast<std::uint16_t>((byte(0) << 8) | byte(1));
    data_.remove_prefix(2);
    return static_cast<std::int16_t>(v);
  }
  std::int32_t i32() {
    if (!need(4)) return 0;
    const std::uint32_t v = (static_cast<std::uint32_t>(byte(0)) << 24) | (static_cast<std::uint32_t>(byte(1)) << 16) |
                            (static_cast<std::uint32_t>(byte(2)) << 8) | static_cast<std::uint32_t>(byte(3));
    data_.remove_prefix(4);
    return static_cast<std::int32_t>(v);
  }
  std::int64_t i64() {
    const auto hi = static_cast<std::uint32_t>(i32());
    const auto lo = static_cast<std::uint32_t>(i32());
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(hi) << 32) | lo);
  }
  std::string_view bytes(std::size_t n) {
    if (!need(n)) return {};
    const auto v = data_.substr(0, n);
    data_.remove_prefix(n);
    return v;
  }
  std::string_view cstr() {
    if (!ok_) return {};
    const auto end = data_.find('\0');
    if (end == std::string_view::npos) {
      ok_ = false;
      return {};
    }
    const auto v = data_.substr(0, end);
    data_.remove_prefix(end + 1);
    return v;
  }
  std::string_view rest() {
    const auto v = ok_ ? data_ : std::string_view{};
    data_ = {};
    return v;
  }

 private:
  bool need(std::size_t n) {
    if (!ok_ || data_.size() < n) {
      ok_ = false;
      return false;
    }
    return true;
  }
  unsigned byte(std::size_t i) const { return static_cast<unsigned char>(data_[i]); }

  std::string_view data_;
  bool ok_ = true;
};

}  // namespace pgwire::detail
