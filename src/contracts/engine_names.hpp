#pragma once
// The names users know the engine tags by.

#include <optional>
#include <string_view>

namespace ondrel {

// "postgresql" is "PostgreSQL", and so on; none for a tag that is no engine of this program.
std::optional<std::string_view> engine_display_name(std::string_view engine) noexcept;

}  // namespace ondrel
