#pragma once
// The project's one JSON type and the rules for reading numbers from it. Objects keep their members
// in insertion order, so records written from it have the key order their readers rely on.
//
// Number rules live here and nowhere else: an unsigned integer is a JSON number written without
// sign, fraction or exponent that fits in 64 bits. 4.0, -1, 1e2 and "14" are not unsigned integers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/expected.hpp"

namespace ondrel {

using Json = nlohmann::ordered_json;

namespace json {

struct ParseError {
  std::string message;
};

struct WriteError {
  std::string message;
};

// Parses exactly one JSON value; white space may surround it. Never throws.
Expected<Json, ParseError> parse(std::string_view text);

// As parse, but an object that names a member twice is a fault ("duplicate key ...") instead of
// keeping the last value. For checked-in documents whose keys must each appear once.
Expected<Json, ParseError> parse_unique_keys(std::string_view text);

// Compact text: no blanks between tokens, members in stored order. Fails only on a string that is
// not valid UTF-8.
Expected<std::string, WriteError> to_compact_text(const Json& value);

// Compact text that cannot fail: bytes that are not valid UTF-8 are written as U+FFFD.
std::string to_compact_text_lossy(const Json& value);

// A non-negative integer as written in JSON text (see the number rules above).
std::optional<std::uint64_t> unsigned_integer(const Json& value) noexcept;

// Any JSON integer (no fraction, no exponent) that fits in a signed 64-bit value.
std::optional<std::int64_t> signed_integer(const Json& value) noexcept;

std::optional<bool> boolean(const Json& value) noexcept;
std::optional<std::string_view> string(const Json& value) noexcept;

// The member `key` of an object, or nullptr when `value` is not an object or lacks the key.
const Json* member(const Json& value, std::string_view key) noexcept;

}  // namespace json
}  // namespace ondrel
