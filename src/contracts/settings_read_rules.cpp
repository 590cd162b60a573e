#include "contracts/settings_read_rules.hpp"

#include <algorithm>

#include "base/utf8.hpp"

namespace ondrel::settings_rules {

SectionSource::SectionSource(const Json& payload, std::string_view section_key) noexcept : payload_(payload) {
  const Json* section = json::member(payload, section_key);
  // A section that is not an object, or an empty one, counts as absent: older keys then apply.
  if (section != nullptr && section->is_object() && !section->empty()) section_ = section;
}

const Json* SectionSource::field(std::string_view key, std::string_view older_key) const noexcept {
  if (const Json* own = section_field(key)) return own;
  if (older_key.empty()) return nullptr;
  return json::member(payload_, older_key);
}

const Json* SectionSource::section_field(std::string_view key) const noexcept {
  return section_ != nullptr ? json::member(*section_, key) : nullptr;
}

bool current_version_flag(const Json& payload) noexcept {
  const Json* version = json::member(payload, "version");
  const auto number = version != nullptr ? json::unsigned_integer(*version) : std::nullopt;
  return number && *number >= 4;
}

bool read_bool(const Json* value, bool fallback) noexcept {
  const auto flag = value != nullptr ? json::boolean(*value) : std::nullopt;
  return flag.value_or(fallback);
}

std::uint32_t read_one_of(const Json* value, std::uint32_t fallback,
                          std::initializer_list<std::uint32_t> accepted) noexcept {
  const auto number = value != nullptr ? json::unsigned_integer(*value) : std::nullopt;
  if (!number) return fallback;
  const bool listed = std::find(accepted.begin(), accepted.end(), *number) != accepted.end();
  return listed ? static_cast<std::uint32_t>(*number) : fallback;
}

std::string read_template_text(const Json* value, std::string_view fallback, std::size_t limit) {
  const auto text = value != nullptr ? json::string(*value) : std::nullopt;
  if (!text) return std::string(fallback);
  return std::string(utf8::first_scalars(*text, limit));
}

std::string read_trimmed_text(const Json* value, std::string_view fallback, std::size_t limit) {
  const auto text = value != nullptr ? json::string(*value) : std::nullopt;
  if (!text) return std::string(fallback);
  return std::string(utf8::first_scalars(utf8::trim_white_space(*text), limit));
}

}  // namespace ondrel::settings_rules
