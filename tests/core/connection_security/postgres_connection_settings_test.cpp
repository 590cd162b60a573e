// The PostgreSQL connection settings check and its normalized result.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/connection_security/postgres_connection_settings.hpp"

namespace ondrel::connection_security {
namespace {

profiles::PostgresConnectionRequest valid_request() {
  profiles::PostgresConnectionRequest request;
  request.host = " db.example ";
  request.database = "app";
  request.username = " alice ";
  request.port = 5432;
  request.sslMode = "prefer";
  request.connectTimeoutSeconds = 10;
  return request;
}

TEST(PostgresConnectionSettings, InvalidRequestsAreRefused) {
  struct Case {
    const char* name;
    void (*damage)(profiles::PostgresConnectionRequest&);
  };
  const std::vector<Case> cases = {
      {"blank host", [](auto& r) { r.host = "   "; }},
      {"empty database", [](auto& r) { r.database = ""; }},
      {"blank user", [](auto& r) { r.username = "\t"; }},
      {"port 0", [](auto& r) { r.port = 0; }},
      {"timeout 0", [](auto& r) { r.connectTimeoutSeconds = 0; }},
      {"timeout 61", [](auto& r) { r.connectTimeoutSeconds = 61; }},
      {"sslMode with a capital", [](auto& r) { r.sslMode = "Require"; }},
      {"unknown sslMode", [](auto& r) { r.sslMode = "allow"; }},
      {"too many jump hosts", [](auto& r) {
         profiles::SshTunnelRequest tunnel{"bastion", 22, "u", "agent", "", std::nullopt, false, {}};
         tunnel.jumpHosts.resize(8, profiles::SshJumpHostRequest{"j", 22, "u", "agent", "", std::nullopt, false});
         r.sshTunnel = tunnel;
       }},
  };
  for (const Case& c : cases) {
    profiles::PostgresConnectionRequest request = valid_request();
    c.damage(request);
    auto result = normalize_connection_settings(request);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), AppError::of(ErrorCode::connection_invalid_input)) << c.name;
  }
}

TEST(PostgresConnectionSettings, ValidRequestIsNormalized) {
  for (const int timeout : {1, 60}) {
    profiles::PostgresConnectionRequest request = valid_request();
    request.connectTimeoutSeconds = static_cast<std::uint8_t>(timeout);
    request.password = " secret ";
    auto result = normalize_connection_settings(request);
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(result->host, "db.example");
    EXPECT_EQ(result->username, "alice");
    EXPECT_EQ(result->connect_timeout, std::chrono::seconds(timeout));
    EXPECT_EQ(result->tls_mode, PostgresTlsMode::prefer);
    ASSERT_TRUE(result->password);
    EXPECT_EQ(std::string(result->password->data(), result->password->data() + result->password->size()), " secret ");
    EXPECT_FALSE(result->ssh_tunnel);
  }
  profiles::PostgresConnectionRequest empty_password = valid_request();
  empty_password.password = "";
  EXPECT_FALSE(normalize_connection_settings(empty_password)->password);
}

TEST(PostgresConnectionSettings, SslModesMapToModeAndVerification) {
  struct Case {
    const char* ssl_mode;
    PostgresTlsMode mode;
    PostgresVerification verification;
  };
  const std::vector<Case> cases = {
      {"disable", PostgresTlsMode::disable, PostgresVerification::none},
      {"prefer", PostgresTlsMode::prefer, PostgresVerification::none},
      {"require", PostgresTlsMode::require, PostgresVerification::none},
      // Without a CA file verify-ca checks the server name too.
      {"verify-ca", PostgresTlsMode::require, PostgresVerification::verify_full},
      {"verify-full", PostgresTlsMode::require, PostgresVerification::verify_full},
  };
  for (const Case& c : cases) {
    profiles::PostgresConnectionRequest request = valid_request();
    request.sslMode = c.ssl_mode;
    auto result = normalize_connection_settings(request);
    ASSERT_TRUE(result) << c.ssl_mode;
    EXPECT_EQ(result->tls_mode, c.mode) << c.ssl_mode;
    EXPECT_EQ(result->verification, c.verification) << c.ssl_mode;
  }
}

TEST(PostgresConnectionSettings, CertificateAndTunnelErrorsPassThrough) {
  profiles::PostgresConnectionRequest request = valid_request();
  request.sslMode = "require";
  request.security = profiles::ConnectionSecurityOptions{};
  request.security->caCertificatePath = "/nowhere/ca.pem";
  EXPECT_EQ(normalize_connection_settings(request).error().message(),
            "Ondrel could not read the CA certificate file /nowhere/ca.pem: file not found.");
  // With TLS off the file is never read.
  request.sslMode = "disable";
  EXPECT_TRUE(normalize_connection_settings(request));

  request.sshTunnel = profiles::SshTunnelRequest{"bastion", 2222, "u", "password", "", std::nullopt, false, {}};
  EXPECT_EQ(normalize_connection_settings(request).error().code(), ErrorCode::connection_ssh_authentication_failed);
}

}  // namespace
}  // namespace ondrel::connection_security
