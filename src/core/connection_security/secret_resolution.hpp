#pragma once
// Fills a connection request's password from its secret manager, through the cache or by running
// the manager's command-line tool.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "contracts/error.hpp"
#include "base/expected.hpp"
#include "core/connection_security/secret_manager.hpp"
#include "core/profiles/saved_profile.hpp"

namespace ondrel::connection_security {

inline constexpr std::chrono::seconds kSecretToolTimeLimit{60};
inline constexpr std::size_t kMaxSecretOutputBytes = 65'536;

struct SecretToolLimits {
  std::chrono::milliseconds time_limit = kSecretToolTimeLimit;
};

// The tool's program file from PATH (absolute entries only), or none.
std::optional<std::string> find_cli_tool(std::string_view tool);

// Blocking (runs a child process): call it from a blocking worker. Without a secret source the
// request is handed back unchanged.
Expected<profiles::PostgresConnectionRequest, AppError> resolve_secret_source(
    const profiles::PostgresConnectionRequest& request, const SecretToolLimits& limits = {});

}  // namespace ondrel::connection_security
