#pragma once
// A byte buffer for key material: its memory is overwritten with zeros whenever it is released or
// replaced, so that no copy of a secret outlives its use.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ondrel::platform {

// Overwrites the bytes with zeros in a way the compiler may not drop.
void wipe_bytes(std::span<std::uint8_t> bytes) noexcept;
// Overwrites a string's whole buffer (its capacity, not just its length) and empties it.
void wipe_string(std::string& text) noexcept;

class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(std::size_t size) : bytes_(size, 0) {}
  SecretBytes(const std::uint8_t* data, std::size_t size) : bytes_(data, data + size) {}
  explicit SecretBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}
  SecretBytes(const SecretBytes& other) : bytes_(other.bytes_) {}
  SecretBytes(SecretBytes&& other) noexcept : bytes_(std::move(other.bytes_)) { other.bytes_.clear(); }
  SecretBytes& operator=(const SecretBytes& other);
  SecretBytes& operator=(SecretBytes&& other) noexcept;
  ~SecretBytes() { clear(); }

  std::size_t size() const noexcept { return bytes_.size(); }
  bool empty() const noexcept { return bytes_.empty(); }
  std::uint8_t* data() noexcept { return bytes_.data(); }
  const std::uint8_t* data() const noexcept { return bytes_.data(); }
  std::span<std::uint8_t> span() noexcept { return bytes_; }
  std::span<const std::uint8_t> span() const noexcept { return bytes_; }
  // Wipes and empties the buffer.
  void clear() noexcept;

  // Constant-time comparison; buffers of different sizes are unequal.
  friend bool operator==(const SecretBytes& a, const SecretBytes& b) noexcept;

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace ondrel::platform
