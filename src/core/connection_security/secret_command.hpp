#pragma once
// Checking a secret reference and turning it into the manager tool's argument list. The reference
// comes from the page: it only ever becomes one whole argument, never an option.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.hpp"
#include "core/connection_security/secret_manager.hpp"

namespace ondrel::connection_security {

struct SecretCommand {
  std::vector<std::string> args;
  std::optional<std::string> json_key;  // AWS "#key": one member of a JSON secret
};

// The error text is the validation message.
Expected<SecretCommand, std::string> build_secret_command(SecretManager manager, std::string_view reference);

std::optional<std::string> aws_region_from_arn(std::string_view arn);

// "localhost" in any case, 127.x.x.x and ::1, brackets removed.
bool is_loopback_host(std::string_view host);

}  // namespace ondrel::connection_security
