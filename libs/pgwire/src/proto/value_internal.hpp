#pragma once

#include <cstdint>
#include <string_view>

#include "pgwire/value.hpp"

namespace pgwire::detail {

Result<Value> decode_binary(std::uint32_t type, std::string_view data);
Result<Value> decode_text(std::uint32_t type, std::string_view data);

}  // namespace pgwire::detail
