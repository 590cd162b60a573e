#pragma once
// The check a PostgreSQL connection request passes before any connection is attempted, and the one
// normalized form every PostgreSQL connect path then uses.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "base/expected.hpp"
#include "contracts/error.hpp"
#include "core/connection_security/client_certificate_bundle.hpp"
#include "core/profiles/saved_profile.hpp"
#include "core/ssh_tunnel/ssh_tunnel_settings.hpp"
#include "platform/secret_bytes.hpp"

namespace ondrel::connection_security {

enum class PostgresTlsMode : std::uint8_t { disable, prefer, require };
enum class PostgresVerification : std::uint8_t { none, verify_ca, verify_full };

struct NormalizedPostgresSettings {
  std::string host;  // trimmed
  std::string database;
  std::string username;
  std::optional<platform::SecretBytes> password;  // none when absent or empty; never trimmed
  std::uint16_t port = 0;
  std::chrono::seconds connect_timeout{0};
  PostgresTlsMode tls_mode = PostgresTlsMode::disable;
  PostgresVerification verification = PostgresVerification::none;
  ClientTlsMaterial certificates;
  std::optional<ssh_tunnel::SshTunnelSettings> ssh_tunnel;
};

// connection_invalid_input "The connection settings are invalid." for a blank host, database or
// user, port 0, a timeout outside 1..60 seconds or an sslMode other than disable, prefer,
// require, verify-ca or verify-full (exact case). Certificate and SSH errors pass through as they
// are. "verify-ca" without a CA certificate verifies the full chain and the server name.
Expected<NormalizedPostgresSettings, AppError> normalize_connection_settings(
    const profiles::PostgresConnectionRequest& request);

}  // namespace ondrel::connection_security
