// The connection settings of a profile as the save, test and database-list requests carry them.
#include <gtest/gtest.h>

#include <string>

#include "core/profiles/connection_request_json.hpp"

namespace ondrel::profiles {
namespace {

Json full_request() {
  return Json::parse(R"({
    "host": "db.example.org", "port": 5432, "database": "app", "username": "alice", "password": "s3cret",
    "sslMode": "verify-full", "connectTimeoutSeconds": 10,
    "sshTunnel": {"host": "bastion", "port": 2222, "username": "ops", "authMethod": "key",
                  "privateKeyPath": "/home/ops/.ssh/id_ed25519", "secret": null, "secretStored": true,
                  "jumpHosts": [["jump1", 22, "ops", "agent", "", null]]},
    "sqlserver": null,
    "security": {"caCertificatePath": "/etc/ca.pem", "clientCertificatePath": "", "clientKeyPath": "",
                 "clientCertificatePassword": null, "passwordSource": "vault", "passwordReference": "db/app",
                 "clientCertificatePasswordStored": true},
    "cloudAuth": {"provider": "aws-iam", "profile": "prod", "region": "eu-west-1", "source": "", "account": "",
                  "tenant": "", "keyFile": ""},
    "color": "blue"})");
}

TEST(ConnectionRequestJson, ReadsEveryNestedRecord) {
  auto read = json::read_as<PostgresConnectionRequest>(full_request());
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->host, "db.example.org");
  EXPECT_EQ(read->port, 5432);
  EXPECT_EQ(read->password, "s3cret");
  EXPECT_EQ(read->connectTimeoutSeconds, 10);
  ASSERT_TRUE(read->sshTunnel);
  EXPECT_EQ(read->sshTunnel->port, 2222);
  EXPECT_FALSE(read->sshTunnel->secret);
  // Whether a secret is stored is the store's fact, never the page's.
  EXPECT_FALSE(read->sshTunnel->secretStored);
  ASSERT_EQ(read->sshTunnel->jumpHosts.size(), 1u);
  EXPECT_EQ(read->sshTunnel->jumpHosts[0].authMethod, "agent");
  EXPECT_FALSE(read->sqlserver);
  ASSERT_TRUE(read->security);
  EXPECT_EQ(read->security->passwordReference, "db/app");
  EXPECT_FALSE(read->security->clientCertificatePasswordStored);
  ASSERT_TRUE(read->cloudAuth);
  EXPECT_EQ(read->cloudAuth->region, "eu-west-1");
}

TEST(ConnectionRequestJson, DeclaredOrderOfTheArrayForm) {
  auto read = json::read_as<PostgresConnectionRequest>(
      Json::parse(R"(["localhost", 1433, "master", "sa", null, "require", null, 15, ["SQLEXPRESS", "windows"], null, null])"));
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->sslMode, "require");
  EXPECT_FALSE(read->password);
  ASSERT_TRUE(read->sqlserver);
  EXPECT_EQ(read->sqlserver->instance, "SQLEXPRESS");
  EXPECT_EQ(read->sqlserver->authentication, "windows");
}

TEST(ConnectionRequestJson, ReaderMessages) {
  struct Case {
    const char* name;
    std::function<void(Json&)> damage;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"port above 65535", [](Json& j) { j["port"] = 65536; }, "invalid value: integer `65536`, expected u16"},
      {"timeout above 255", [](Json& j) { j["connectTimeoutSeconds"] = 256; }, "invalid value: integer `256`, expected u8"},
      {"no sslMode", [](Json& j) { j.erase("sslMode"); }, "missing field `sslMode`"},
      {"host null", [](Json& j) { j["host"] = nullptr; }, "invalid type: null, expected a string"},
      {"tunnel as text", [](Json& j) { j["sshTunnel"] = "bastion"; }, R"(invalid type: string "bastion", expected struct SshTunnelRequest)"},
      {"jump host without username", [](Json& j) { j["sshTunnel"]["jumpHosts"][0] = Json::array({"jump1", 22}); },
       "invalid length 2, expected struct SshJumpHostRequest with 6 elements"},
      {"cloud sign-in without provider", [](Json& j) { j["cloudAuth"].erase("provider"); }, "missing field `provider`"},
      {"whole request as text", [](Json& j) { j = "postgres://x"; },
       R"(invalid type: string "postgres://x", expected struct PostgresConnectionRequest)"},
  };
  for (const auto& c : cases) {
    Json request = full_request();
    c.damage(request);
    auto read = json::read_as<PostgresConnectionRequest>(request);
    ASSERT_FALSE(read) << c.name;
    EXPECT_EQ(read.error().message, c.message) << c.name;
  }
}

}  // namespace
}  // namespace ondrel::profiles
