#pragma once
// Secrets (password, access token) held so that no copy outlives its use: every buffer that held
// one is overwritten with zeros, by writes the compiler may not drop, before it is released.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

void wipe_memory(void* data, std::size_t size) noexcept;
// Overwrites the whole capacity, then releases the memory.
void wipe_and_release(std::vector<std::uint8_t>& bytes) noexcept;
void wipe_and_release(std::string& text) noexcept;

// An immutable text whose bytes are wiped when it is released or replaced.
class SecretText {
 public:
  SecretText() = default;
  // Copies `working` into a buffer of its exact length, then wipes and releases `working`.
  explicit SecretText(std::string&& working);
  static SecretText copy_of(std::string_view text);
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  SecretText(SecretText&& other) noexcept : text_(std::move(other.text_)) { wipe_and_release(other.text_); }
  SecretText& operator=(SecretText&& other) noexcept;
  ~SecretText() { wipe_and_release(text_); }

  std::string_view view() const { return text_; }
  bool empty() const { return text_.empty(); }

 private:
  std::string text_;
};

}  // namespace quorvane
