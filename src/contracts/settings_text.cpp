#include "contracts/settings_text.hpp"

#include "base/utf8.hpp"

namespace ondrel {

namespace {
constexpr std::size_t kShortTextLimit = 256;
}  // namespace

std::string settings_text_or_default(const Json* value, std::string_view fallback) {
  const auto text = value != nullptr ? json::string(*value) : std::nullopt;
  if (!text) return std::string(fallback);
  const std::string_view trimmed = utf8::trim_white_space(*text);
  if (trimmed.empty()) return std::string(fallback);
  return std::string(utf8::first_scalars(trimmed, kShortTextLimit));
}

std::string settings_single_char_or_default(const Json* value, std::string_view fallback) {
  const auto text = value != nullptr ? json::string(*value) : std::nullopt;
  if (!text) return std::string(fallback);
  if (*text == "\\t") return "\t";
  if (!text->empty() && utf8::scalar_length_at(*text, 0) == text->size()) return std::string(*text);
  return std::string(fallback);
}

}  // namespace ondrel
