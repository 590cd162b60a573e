#pragma once
// Settings enumerations are stored as a small code and written as their name. Each enumeration
// specialises SettingsEnumNames with its names in code order.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace ondrel {

template <class E>
struct SettingsEnumNames;

template <class E>
std::string_view settings_enum_name(E value) noexcept {
  return SettingsEnumNames<E>::names[static_cast<std::size_t>(value)];
}

// The value whose name equals `name` byte for byte.
template <class E>
std::optional<E> settings_enum_from_name(std::string_view name) noexcept {
  const auto& names = SettingsEnumNames<E>::names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<E>(i);
  }
  return std::nullopt;
}

}  // namespace ondrel

#define ONDREL_SETTINGS_ENUM_NAMES(Type, ...)                                      \
  template <>                                                                      \
  struct SettingsEnumNames<Type> {                                                 \
    static constexpr auto names = std::to_array<std::string_view>({__VA_ARGS__});  \
  }
