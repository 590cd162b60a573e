#include "quorvane/tds/secret.hpp"

namespace quorvane {

void wipe_memory(void* data, std::size_t size) noexcept {
  volatile auto* p = static_cast<volatile std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

void wipe_and_release(std::vector<std::uint8_t>& bytes) noexcept {
  wipe_memory(bytes.data(), bytes.capacity());
  bytes.clear();
  bytes.shrink_to_fit();
}

void wipe_and_release(std::string& text) noexcept {
  wipe_memory(text.data(), text.capacity());
  text.clear();
  text.shrink_to_fit();
  // A short string lives inside the object; shrink_to_fit may leave it there, already zeroed.
}

SecretText::SecretText(std::string&& working) {
  text_.reserve(working.size());
  text_.assign(working.data(), working.size());
  wipe_and_release(working);
}

SecretText SecretText::copy_of(std::string_view text) { return SecretText(std::string(text)); }

SecretText& SecretText::operator=(SecretText&& other) noexcept {
  if (this != &other) {
    wipe_and_release(text_);
    text_ = std::move(other.text_);
    wipe_and_release(other.text_);
  }
  return *this;
}

}  // namespace quorvane
