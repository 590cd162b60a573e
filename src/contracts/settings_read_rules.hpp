#pragma once
// How the settings reader finds and converts one field. Every conversion takes the deciding JSON
// value (nullptr when there is none) and the field's default, and never fails.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "contracts/json.hpp"
#include "contracts/settings_enum.hpp"

namespace ondrel::settings_rules {

// Finds the value that decides a field of one section.
class SectionSource {
 public:
  SectionSource(const Json& payload, std::string_view section_key) noexcept;

  // The section's own key when the section is usable (an object with at least one member) and
  // holds it, whatever its type; otherwise the older key at the top level; otherwise nullptr.
  const Json* field(std::string_view key, std::string_view older_key = {}) const noexcept;

  // The section's own key only (never an older key).
  const Json* section_field(std::string_view key) const noexcept;

 private:
  const Json& payload_;
  const Json* section_ = nullptr;
};

// True when the document's `version` is a non-negative integer of at least 4.
bool current_version_flag(const Json& payload) noexcept;

bool read_bool(const Json* value, bool fallback) noexcept;

// A non-negative integer literal clamped into lo..hi; anything else gives the fallback.
template <class T>
T read_clamped(const Json* value, T fallback, T lo, T hi) noexcept {
  const auto number = value != nullptr ? json::unsigned_integer(*value) : std::nullopt;
  if (!number) return fallback;
  return static_cast<T>(std::max<std::uint64_t>(std::min<std::uint64_t>(*number, hi), lo));
}

// A non-negative integer literal equal to one of `accepted`; anything else gives the fallback.
std::uint32_t read_one_of(const Json* value, std::uint32_t fallback,
                          std::initializer_list<std::uint32_t> accepted) noexcept;

// A string equal to one of the enumeration's names; anything else gives the fallback.
template <class E>
E read_name(const Json* value, E fallback) noexcept {
  const auto text = value != nullptr ? json::string(*value) : std::nullopt;
  if (!text) return fallback;
  return settings_enum_from_name<E>(*text).value_or(fallback);
}

// A string taken untrimmed and cut to `limit` characters (may be empty).
std::string read_template_text(const Json* value, std::string_view fallback, std::size_t limit);

// A string trimmed of white space and cut to `limit` characters (may be empty).
std::string read_trimmed_text(const Json* value, std::string_view fallback, std::size_t limit);

template <class E>
Json name_of(E value) {
  return std::string(settings_enum_name(value));
}

}  // namespace ondrel::settings_rules
