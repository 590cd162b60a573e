#pragma once
// Reading what a secret manager tool printed: the secret on success, a plain explanation on failure.

#include <optional>
#include <string>
#include <string_view>

#include "contracts/error.hpp"
#include "base/expected.hpp"
#include "core/connection_security/secret_manager.hpp"

namespace ondrel::connection_security {

Expected<std::string, AppError> read_secret_output(SecretManager manager, std::string_view output,
                                                   const std::optional<std::string>& json_key);

AppError classify_secret_tool_failure(SecretManager manager, std::string_view error_output);

// Characters U+0000-U+001F and U+007F-U+009F become spaces.
std::string replace_control_chars(std::string_view text);

}  // namespace ondrel::connection_security
