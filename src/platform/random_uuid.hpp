#pragma once
// Random (version 4) UUIDs in lower-case hyphenated text, drawn from the secure random source.

#include <optional>
#include <string>

namespace ondrel::platform {

// None only when the secure random source fails.
std::optional<std::string> random_uuid_v4();

}  // namespace ondrel::platform
