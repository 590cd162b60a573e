#pragma once
// Text conversions of the settings reader. A missing key is passed as nullptr.

#include <string>
#include <string_view>

#include "contracts/json.hpp"

namespace ondrel {

// A JSON string trimmed of white space and cut to 256 characters; the fallback when the value is
// missing, not a string, or blank.
std::string settings_text_or_default(const Json* value, std::string_view fallback);

// A JSON string of exactly one character, taken untrimmed; the two characters backslash and t
// stand for a tab. Anything else gives the fallback.
std::string settings_single_char_or_default(const Json* value, std::string_view fallback);

}  // namespace ondrel
