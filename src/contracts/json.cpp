#include "contracts/json.hpp"

namespace ondrel::json {

Expected<std::string, WriteError> to_compact_text(const Json& value) {
  try {
    return value.dump();
  } catch (const Json::exception& e) {
    return Unexpected(WriteError{e.what()});
  }
}

std::string to_compact_text_lossy(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A parsed document stores a non-negative integer literal as number_unsigned; a literal with a sign
// (even -0) is number_integer, and one with a fraction or exponent, or beyond 64 bits, is a float.
// Values built in code (Json(7)) hold every integer as number_integer, so a non-negative one counts.
std::optional<std::uint64_t> unsigned_integer(const Json& value) noexcept {
  if (value.is_number_unsigned()) return value.get_ref<const Json::number_unsigned_t&>();
  if (value.is_number_integer()) {
    const auto v = value.get_ref<const Json::number_integer_t&>();
    if (v >= 0) return static_cast<std::uint64_t>(v);
  }
  return std::nullopt;
}

std::optional<std::int64_t> signed_integer(const Json& value) noexcept {
  if (value.is_number_unsigned()) {
    const auto v = value.get_ref<const Json::number_unsigned_t&>();
    if (v > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(v);
  }
  if (value.is_number_integer()) return value.get_ref<const Json::number_integer_t&>();
  return std::nullopt;
}

std::optional<bool> boolean(const Json& value) noexcept {
  if (!value.is_boolean()) return std::nullopt;
  return value.get_ref<const Json::boolean_t&>();
}

std::optional<std::string_view> string(const Json& value) noexcept {
  if (!value.is_string()) return std::nullopt;
  return std::string_view(value.get_ref<const Json::string_t&>());
}

const Json* member(const Json& value, std::string_view key) noexcept {
  if (!value.is_object()) return nullptr;
  const auto& object = value.get_ref<const Json::object_t&>();
  for (const auto& [name, child] : object) {
    if (name == key) return &child;
  }
  return nullptr;
}

}  // namespace ondrel::json
