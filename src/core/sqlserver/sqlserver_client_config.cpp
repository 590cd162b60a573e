#include "core/sqlserver/sqlserver_client_config.hpp"

#include <string_view>

namespace ondrel::sqlserver {
namespace {

quorvane::SecretText secret_text(const std::optional<platform::SecretBytes>& secret) {
  if (!secret) return {};
  return quorvane::SecretText::copy_of(
      std::string_view(reinterpret_cast<const char*>(secret->data()), secret->size()));
}

}  // namespace

quorvane::TdsConfig build_sqlserver_client_config(const SqlServerSettings& settings, std::uint16_t port) {
  using Level = quorvane::TdsEncryptionLevel;
  quorvane::TdsConfig config;
  config.host = settings.host;
  config.port = port;
  if (settings.instance) config.instance_name = *settings.instance;
  if (!settings.database.empty()) config.database = settings.database;
  config.application_name = "Ondrel";
  switch (settings.authentication) {
    case SqlServerAuthentication::sql_login:
      config.auth = quorvane::TdsSqlLogin{settings.username, secret_text(settings.password)};
      break;
    case SqlServerAuthentication::windows:
      config.auth = quorvane::TdsIntegrated{};
      break;
    case SqlServerAuthentication::entra_token:
      config.auth = quorvane::TdsAccessToken{secret_text(settings.password)};
      break;
  }
  switch (settings.encryption) {
    case SqlServerEncryption::disable:
      config.encryption = Level::Off;
      config.trust_cert();
      break;
    case SqlServerEncryption::prefer:
      config.encryption = Level::On;
      config.trust_cert();
      break;
    case SqlServerEncryption::require:
      config.encryption = Level::Required;
      config.trust_cert();
      break;
    case SqlServerEncryption::verify_full:
      config.encryption = Level::Required;
      config.cert_host_name = settings.host;
      break;
    case SqlServerEncryption::strict:
      config.encryption = Level::Strict;
      config.cert_host_name = settings.host;
      break;
  }
  if (settings.ca_certificate) {
    const std::string& bytes = settings.ca_certificate->bytes;
    config.trust_cert_ca_bundle(quorvane::Bytes(bytes.begin(), bytes.end()));
  }
  config.command_timeout.reset();
  config.lossy_utf16 = true;
  return config;
}

}  // namespace ondrel::sqlserver
