#pragma once
// The outside secret managers a saved connection can read its password from, and which one (if
// any) a connection request names.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "contracts/error.hpp"
#include "base/expected.hpp"
#include "core/profiles/saved_profile.hpp"

namespace ondrel::connection_security {

enum class SecretManager : std::uint8_t { OnePassword = 0, Vault = 1, AwsSecretsManager = 2 };

struct SecretManagerInfo {
  std::string_view source_value;  // the passwordSource text
  std::string_view name;          // used in messages about the secret's content
  std::string_view tool;          // the program name
  std::string_view tool_title;    // used in messages about the tool
  std::string_view install_hint;
  std::string_view sign_in_hint;
};

const SecretManagerInfo& secret_manager_info(SecretManager manager) noexcept;

struct SecretSource {
  SecretManager manager;
  std::string reference;  // trimmed
};

// None without security options or with a blank passwordSource; an error for an unknown one.
Expected<std::optional<SecretSource>, AppError> secret_source_of(const profiles::PostgresConnectionRequest& request);

AppError secret_unavailable(std::string message);

}  // namespace ondrel::connection_security
