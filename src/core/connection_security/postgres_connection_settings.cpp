#include "core/connection_security/postgres_connection_settings.hpp"

#include "base/utf8.hpp"

namespace ondrel::connection_security {
namespace {

struct SslModeRule {
  std::string_view name;
  PostgresTlsMode mode;
  PostgresVerification verification;
};

constexpr SslModeRule kSslModes[] = {
    {"disable", PostgresTlsMode::disable, PostgresVerification::none},
    {"prefer", PostgresTlsMode::prefer, PostgresVerification::none},
    {"require", PostgresTlsMode::require, PostgresVerification::none},
    {"verify-ca", PostgresTlsMode::require, PostgresVerification::verify_ca},
    {"verify-full", PostgresTlsMode::require, PostgresVerification::verify_full},
};

}  // namespace

Expected<NormalizedPostgresSettings, AppError> normalize_connection_settings(
    const profiles::PostgresConnectionRequest& request) {
  const AppError invalid = AppError::of(ErrorCode::connection_invalid_input);
  NormalizedPostgresSettings settings;
  settings.host = std::string(utf8::trim_white_space(request.host));
  settings.database = std::string(utf8::trim_white_space(request.database));
  settings.username = std::string(utf8::trim_white_space(request.username));
  if (settings.host.empty() || settings.database.empty() || settings.username.empty() || request.port == 0) {
    return Unexpected(invalid);
  }
  if (request.connectTimeoutSeconds < 1 || request.connectTimeoutSeconds > 60) return Unexpected(invalid);
  const SslModeRule* rule = nullptr;
  for (const SslModeRule& candidate : kSslModes) {
    if (candidate.name == request.sslMode) rule = &candidate;
  }
  if (rule == nullptr) return Unexpected(invalid);

  auto certificates = load_client_certificate_bundle(request.security, rule->mode != PostgresTlsMode::disable);
  if (!certificates) return Unexpected(std::move(certificates).error());
  settings.certificates = std::move(*certificates);
  settings.tls_mode = rule->mode;
  settings.verification = rule->verification;
  // Without a CA of its own the chain can only be checked against the system roots, and then the
  // server name must be checked too.
  if (settings.verification == PostgresVerification::verify_ca && !settings.certificates.ca) {
    settings.verification = PostgresVerification::verify_full;
  }

  if (request.sshTunnel) {
    auto tunnel = ssh_tunnel::ssh_settings_from_profile(*request.sshTunnel);
    if (!tunnel) return Unexpected(std::move(tunnel).error());
    settings.ssh_tunnel = std::move(*tunnel);
  }
  settings.port = request.port;
  settings.connect_timeout = std::chrono::seconds(request.connectTimeoutSeconds);
  if (request.password && !request.password->empty()) {
    settings.password = platform::SecretBytes(reinterpret_cast<const std::uint8_t*>(request.password->data()),
                                              request.password->size());
  }
  return settings;
}

}  // namespace ondrel::connection_security
