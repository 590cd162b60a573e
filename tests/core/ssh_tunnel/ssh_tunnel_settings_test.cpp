// The SSH settings check of a connection's tunnel, and the jump host record as the page writes it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/profiles/connection_request_json.hpp"
#include "core/ssh_tunnel/ssh_tunnel_settings.hpp"
#include "support/scoped_env.hpp"

namespace ondrel::ssh_tunnel {
namespace {

using profiles::SshJumpHostRequest;
using profiles::SshTunnelRequest;

SshTunnelRequest tunnel(std::string method, std::optional<std::string> secret = std::nullopt,
                        std::string key_path = "") {
  return SshTunnelRequest{" bastion ", 2222, " deploy ", std::move(method), std::move(key_path), std::move(secret),
                          false, {}};
}

TEST(SshTunnelSettings, SignInMethods) {
  auto password = ssh_settings_from_profile(tunnel("password", "pw"));
  ASSERT_TRUE(password);
  EXPECT_EQ(password->server.host, "bastion");
  EXPECT_EQ(password->server.username, "deploy");
  EXPECT_EQ(std::get<PasswordSignIn>(password->server.sign_in).password.size(), 2u);

  auto agent = ssh_settings_from_profile(tunnel("agent", "discarded"));
  ASSERT_TRUE(agent);
  EXPECT_TRUE(std::holds_alternative<AgentSignIn>(agent->server.sign_in));

  const ondrel::testing::ScopedEnv home("HOME", "/home/t");
  auto key = ssh_settings_from_profile(tunnel("key", "", "  ~/.ssh/id_ed25519 "));
  ASSERT_TRUE(key);
  EXPECT_EQ(std::get<KeySignIn>(key->server.sign_in).private_key_path, "/home/t/.ssh/id_ed25519");
  EXPECT_FALSE(std::get<KeySignIn>(key->server.sign_in).passphrase);
}

TEST(SshTunnelSettings, RefusedSettings) {
  const AppError invalid = AppError::of(ErrorCode::connection_invalid_input);
  struct Case {
    const char* name;
    SshTunnelRequest request;
    AppError error;
  };
  SshTunnelRequest seven = tunnel("agent");
  seven.jumpHosts.resize(7, SshJumpHostRequest{"j", 22, "u", "agent", "", std::nullopt, false});
  ASSERT_TRUE(ssh_settings_from_profile(seven));
  SshTunnelRequest eight = seven;
  eight.jumpHosts.push_back(seven.jumpHosts[0]);
  SshTunnelRequest bad_jump = tunnel("agent");
  bad_jump.jumpHosts.push_back(SshJumpHostRequest{"jump", 22, "u", "password", "", std::string(""), false});
  SshTunnelRequest blank_host = tunnel("agent");
  blank_host.host = "  ";
  SshTunnelRequest port_zero = tunnel("agent");
  port_zero.port = 0;
  const std::vector<Case> cases = {
      {"eight jump hosts", eight, invalid},
      {"blank host", blank_host, invalid},
      {"port 0", port_zero, invalid},
      {"capitalised method", tunnel("Password", "pw"), invalid},
      {"key without a path", tunnel("key", std::nullopt, "   "), invalid},
      {"password without a password", tunnel("password"),
       AppError(ErrorCode::connection_ssh_authentication_failed,
                std::string("SSH tunnel to bastion:2222 failed: no SSH password is saved. Enter it in the SSH settings."))},
      {"jump host without a password", bad_jump,
       AppError(ErrorCode::connection_ssh_authentication_failed,
                std::string("SSH tunnel to jump:22 failed: no SSH password is saved. Enter it in the jump host's "
                            "settings."))},
  };
  for (const Case& c : cases) {
    auto result = ssh_settings_from_profile(c.request);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
  }
}

TEST(SshJumpHostRecord, DefaultsAndRequiredKeys) {
  auto minimal = json::read_as<profiles::SshJumpHostRequest>(json::parse(R"({"host":"j","username":"u","extra":1})").value());
  ASSERT_TRUE(minimal) << minimal.error().message;
  EXPECT_EQ(minimal->port, 22);
  EXPECT_EQ(minimal->authMethod, "key");
  EXPECT_EQ(minimal->privateKeyPath, "");
  EXPECT_FALSE(minimal->secret);

  auto full = json::read_as<profiles::SshJumpHostRequest>(
      json::parse(R"({"host":"j","port":2200,"username":"u","authMethod":"agent","privateKeyPath":"k","secret":null})")
          .value());
  ASSERT_TRUE(full);
  EXPECT_EQ(full->port, 2200);
  EXPECT_EQ(full->authMethod, "agent");
  EXPECT_FALSE(full->secret);

  struct Case {
    const char* json;
    const char* error;
  };
  const std::vector<Case> refused = {
      {R"({"host":"j"})", "missing field `username`"},
      {R"({"username":"u"})", "missing field `host`"},
      {R"({"host":"j","username":"u","port":65536})", "invalid value: integer `65536`, expected u16"},
  };
  for (const Case& c : refused) {
    auto read = json::read_as<profiles::SshJumpHostRequest>(json::parse(c.json).value());
    ASSERT_FALSE(read) << c.json;
    EXPECT_EQ(read.error().message, c.error) << c.json;
  }
}

}  // namespace
}  // namespace ondrel::ssh_tunnel
