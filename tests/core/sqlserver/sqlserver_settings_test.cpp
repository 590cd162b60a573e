// Checking a SQL Server connection request, and the TDS client configuration made from it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "core/sqlserver/sqlserver_client_config.hpp"
#include "core/sqlserver/sqlserver_settings.hpp"
#include "support/temp_folder.hpp"

namespace ondrel::sqlserver {
namespace {

using Request = profiles::PostgresConnectionRequest;

Request valid_request() {
  Request r;
  r.host = "db1";
  r.database = "shop";
  r.username = "sa";
  r.password = "Pa55word!";
  r.sslMode = "require";
  r.port = 1433;
  r.connectTimeoutSeconds = 15;
  return r;
}

std::string message_of(const Request& r, bool database_required = true) {
  auto checked = check_sqlserver_settings(r, database_required);
  return checked ? std::string("(accepted)") : std::string(checked.error().message());
}

constexpr const char* kInvalid = "The connection settings are invalid.";

TEST(SqlServerSettingsCheck, Refusals) {
  struct Case {
    const char* name;
    std::function<void(Request&)> change;
    std::string message;
    bool database_required = true;
  };
  const std::string r2 =
      "Through an SSH tunnel Ondrel cannot ask the SQL Server Browser for a named instance's port. Clear Instance and "
      "enter the instance's TCP port.";
  const std::string r3 = "Paste a Microsoft Entra access token for https://database.windows.net/ to sign in.";
  const std::string r4 = "An Entra access token is sent only over verified TLS. Choose Verify or Strict.";
  const std::string r5 = "Azure SQL accepts encrypted connections only. Choose Prefer, Require, Verify or Strict.";
  const std::string r6 =
      "Azure SQL does not accept Windows authentication. Sign in with a SQL Server login or a Microsoft Entra access "
      "token.";
  const std::string r7 = "SQL Server connections don't use a client certificate. Remove it from the TLS settings.";
  const auto entra = [](Request& r) { r.sqlserver = profiles::SqlServerConnectionOptions{"", "entra-token"}; };
  const Case cases[] = {
      {"valid", [](Request&) {}, "(accepted)"},
      {"unknown authentication", [](Request& r) { r.sqlserver = profiles::SqlServerConnectionOptions{"", "Windows"}; }, kInvalid},
      {"instance in host and option", [](Request& r) { r.host = " db1 \\ SALES "; r.sqlserver = profiles::SqlServerConnectionOptions{"SALES", ""}; }, kInvalid},
      {"host ending in a backslash", [](Request& r) { r.host = "db1\\"; }, kInvalid},
      {"instance with a hyphen", [](Request& r) { r.host = "db1\\SQL-1"; }, kInvalid},
      {"instance with a space", [](Request& r) { r.sqlserver = profiles::SqlServerConnectionOptions{"A B", ""}; }, kInvalid},
      {"instance of 17 characters", [](Request& r) { r.host = "db1\\ABCDEFGHIJKLMNOPQ"; }, kInvalid},
      {"instance of 16 characters", [](Request& r) { r.host = "db1\\Ab1#$_CDEFGHIJK"; }, "(accepted)"},
      {"instance through SSH", [](Request& r) { r.host = "db1\\SALES"; r.sshTunnel = profiles::SshTunnelRequest{}; }, r2},
      {"token missing", [&](Request& r) { entra(r); r.password.reset(); r.port = 0; }, r3},
      {"token empty", [&](Request& r) { entra(r); r.password = ""; r.sslMode = "nonsense"; }, r3},
      {"token over unverified TLS", [&](Request& r) { entra(r); }, r4},
      {"token over strict TLS", [&](Request& r) { entra(r); r.sslMode = "strict"; r.username = ""; }, "(accepted)"},
      {"blank host", [](Request& r) { r.host = "  "; }, kInvalid},
      {"blank login name", [](Request& r) { r.username = " "; }, kInvalid},
      {"windows needs no login name", [](Request& r) { r.username = ""; r.sqlserver = profiles::SqlServerConnectionOptions{"", "windows"}; }, "(accepted)"},
      {"port 0", [](Request& r) { r.port = 0; }, kInvalid},
      {"timeout 0", [](Request& r) { r.connectTimeoutSeconds = 0; }, kInvalid},
      {"timeout 61", [](Request& r) { r.connectTimeoutSeconds = 61; }, kInvalid},
      {"timeout 60", [](Request& r) { r.connectTimeoutSeconds = 60; }, "(accepted)"},
      {"timeout 1", [](Request& r) { r.connectTimeoutSeconds = 1; }, "(accepted)"},
      {"blank database required", [](Request& r) { r.database = "  "; }, kInvalid},
      {"blank database optional", [](Request& r) { r.database = "  "; }, "(accepted)", false},
      {"database of 128 characters", [](Request& r) { r.database = std::string(128, 'd'); }, "(accepted)"},
      {"database of 129 characters", [](Request& r) { r.database = std::string(129, 'd'); }, kInvalid},
      {"128 non-ASCII characters", [](Request& r) { std::string d; for (int i = 0; i < 128; ++i) d += "\xC3\xA9"; r.database = d; }, "(accepted)"},
      {"mode in capitals", [](Request& r) { r.sslMode = "Prefer"; }, kInvalid},
      {"verify-ca is not a SQL Server mode", [](Request& r) { r.sslMode = "verify-ca"; }, kInvalid},
      {"Azure without TLS", [](Request& r) { r.host = "Srv.Database.Windows.Net."; r.sslMode = "disable"; }, r5},
      {"Azure with Windows", [](Request& r) { r.host = "x.sql.azuresynapse.net"; r.sqlserver = profiles::SqlServerConnectionOptions{"", "windows"}; }, r6},
      {"Windows elsewhere", [](Request& r) { r.sqlserver = profiles::SqlServerConnectionOptions{"", "windows"}; r.sslMode = "disable"; }, "(accepted)"},
      {"client certificate", [](Request& r) { r.security = profiles::ConnectionSecurityOptions{}; r.security->clientCertificatePath = "c.pem"; }, r7},
      {"CA path ignored without verification", [](Request& r) { r.security = profiles::ConnectionSecurityOptions{}; r.security->caCertificatePath = "/nonexistent/ca.pem"; r.sslMode = "prefer"; }, "(accepted)"},
  };
  for (const auto& c : cases) {
    Request r = valid_request();
    c.change(r);
    EXPECT_EQ(message_of(r, c.database_required), c.message) << c.name;
  }
}

TEST(SqlServerSettingsCheck, NormalisedFields) {
  Request r = valid_request();
  r.host = "  db1 \\ SALES ";
  r.database = " shop ";
  r.username = " sa ";
  r.password = " spaced ";
  auto s = check_sqlserver_settings(r, true);
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_EQ(s->host, "db1");
  EXPECT_EQ(s->instance, "SALES");
  EXPECT_EQ(s->database, "shop");
  EXPECT_EQ(s->username, "sa");
  ASSERT_TRUE(s->password);
  EXPECT_EQ(std::string(s->password->data(), s->password->data() + s->password->size()), " spaced ");
  EXPECT_EQ(s->encryption, SqlServerEncryption::require);
  EXPECT_EQ(s->connect_timeout, std::chrono::seconds(15));

  r = valid_request();
  r.sqlserver = profiles::SqlServerConnectionOptions{" SALES ", "windows"};
  s = check_sqlserver_settings(r, true);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->instance, "SALES");
  EXPECT_EQ(s->username, "");
  EXPECT_FALSE(s->password) << "Windows sign-in keeps no password";

  r = valid_request();
  r.password = "";
  s = check_sqlserver_settings(r, true);
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->password) << "an empty password is no password";
}

TEST(SqlServerSettingsCheck, AzureHostsBySuffix) {
  for (const char* host : {"a.database.windows.net", "A.SQL.AZURESYNAPSE.NET", "x.database.chinacloudapi.cn",
                           "x.database.usgovcloudapi.net", "x.database.fabric.microsoft.com",
                           "x.datawarehouse.fabric.microsoft.com", ".database.windows.net", "a.database.windows.net.."}) {
    EXPECT_TRUE(is_azure_sql_host(host)) << host;
  }
  for (const char* host : {"database.windows.net", "db.windows.net", "localhost", "a.database.windows.net.example"}) {
    EXPECT_FALSE(is_azure_sql_host(host)) << host;
  }
}

class SqlServerCaFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    const std::string d = folder_.path().string();
    const std::string script = "cd '" + d +
                               "' && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes "
                               "-keyout ca.key -subj /CN=test-ca -days 2 -out ca.pem 2>/dev/null && "
                               "printf 'no certificate here\\n' > empty.pem";
    ASSERT_EQ(std::system(script.c_str()), 0);
  }
  std::string at(const char* name) const { return (folder_.path() / name).string(); }
  test_support::TempFolder folder_;
};

TEST_F(SqlServerCaFile, ReadOnlyForVerifyingModes) {
  Request r = valid_request();
  r.security = profiles::ConnectionSecurityOptions{};
  r.security->caCertificatePath = at("ca.pem");
  r.sslMode = "verify-full";
  auto s = check_sqlserver_settings(r, true);
  ASSERT_TRUE(s) << s.error().message();
  ASSERT_TRUE(s->ca_certificate);
  EXPECT_EQ(s->ca_certificate->certificates.size(), 1u);

  r.sslMode = "strict";
  r.security->caCertificatePath = at("missing.pem");
  auto missing = check_sqlserver_settings(r, true);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code(), ErrorCode::connection_invalid_input);
  EXPECT_NE(missing.error().message().find("missing.pem"), std::string_view::npos) << missing.error().message();
}

TEST_F(SqlServerCaFile, ClientConfigurationByMode) {
  using Level = quorvane::TdsEncryptionLevel;
  struct Case {
    const char* mode;
    Level level;
    bool trust_all;
    bool with_ca;
  };
  const Case cases[] = {
      {"disable", Level::Off, true, false},
      {"prefer", Level::On, true, false},
      {"require", Level::Required, true, false},
      {"verify-full", Level::Required, false, true},
      {"strict", Level::Strict, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Request r = valid_request();
    r.sslMode = c.mode;
    r.security = profiles::ConnectionSecurityOptions{};
    r.security->caCertificatePath = at("ca.pem");
    auto s = check_sqlserver_settings(r, true);
    ASSERT_TRUE(s) << s.error().message();
    const quorvane::TdsConfig config = build_sqlserver_client_config(*s, 50123);
    EXPECT_EQ(config.encryption, c.level);
    EXPECT_EQ(config.trust_all(), c.trust_all);
    EXPECT_EQ(config.trust_sources().size(), c.with_ca ? 1u : 0u);
    if (c.trust_all) {
      EXPECT_FALSE(config.cert_host_name);
    } else {
      EXPECT_EQ(config.cert_host_name, "db1");
      EXPECT_EQ(config.tls_server_name(), "db1");
    }
    EXPECT_EQ(config.host, "db1");
    EXPECT_EQ(config.port, 50123);
    EXPECT_EQ(config.database, "shop");
    EXPECT_EQ(config.application_name, "Ondrel");
    EXPECT_FALSE(config.command_timeout);
    EXPECT_EQ(config.handshake_timeout, std::chrono::seconds(15));
    EXPECT_TRUE(config.lossy_utf16);
    const auto* login = std::get_if<quorvane::TdsSqlLogin>(&config.auth);
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->user, "sa");
    EXPECT_EQ(login->password.view(), "Pa55word!");
  }
}

TEST(SqlServerClientConfig, SignInKindsAndOptionalFields) {
  SqlServerSettings s;
  s.host = "db1";
  s.encryption = SqlServerEncryption::strict;
  s.authentication = SqlServerAuthentication::entra_token;
  auto config = build_sqlserver_client_config(s, 1433);
  const auto* token = std::get_if<quorvane::TdsAccessToken>(&config.auth);
  ASSERT_NE(token, nullptr);
  EXPECT_EQ(token->token.view(), "") << "no token yields the empty text";
  EXPECT_FALSE(config.database) << "an empty database is not sent";
  EXPECT_FALSE(config.instance_name);

  s.authentication = SqlServerAuthentication::windows;
  s.instance = "SALES";
  config = build_sqlserver_client_config(s, 1433);
  EXPECT_TRUE(std::holds_alternative<quorvane::TdsIntegrated>(config.auth));
  EXPECT_EQ(config.instance_name, "SALES");
  EXPECT_EQ(config.service_principal_name(), "MSSQLSvc/db1:1433");
}

}  // namespace
}  // namespace ondrel::sqlserver
