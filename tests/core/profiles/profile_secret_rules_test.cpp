// The keep, carry-over and clear rules for stored secrets on edit, as one table per secret.

#include <gtest/gtest.h>

#include "core/profiles/profile_secret_rules.hpp"

namespace ondrel::profiles {
namespace {

using Opt = std::optional<std::string>;

SshTunnelRequest tunnel(const std::string& method, Opt secret, const std::string& host = "bastion") {
  SshTunnelRequest t;
  t.host = host;
  t.authMethod = method;
  t.secret = std::move(secret);
  return t;
}

TEST(ProfileSecretRules, SshSecretTable) {
  struct Case {
    const char* name;
    std::optional<SshTunnelRequest> request;
    StoredSshSecret stored;
    StoredSshSecret expected;
  };
  const StoredSshSecret stored_password{std::string("password"), std::string("old")};
  const StoredSshSecret stored_key{std::string("key"), std::string("old")};
  const StoredSshSecret legacy{std::nullopt, std::string("old")};
  std::vector<Case> cases = {
      {"no tunnel clears both", std::nullopt, stored_password, {}},
      {"same method, no secret keeps", tunnel("password", std::nullopt), stored_password, {"password", "old"}},
      {"same method, empty secret keeps", tunnel("password", ""), stored_password, {"password", "old"}},
      {"same method, other host still keeps", tunnel("password", std::nullopt, "new-host"), stored_password,
       {"password", "old"}},
      {"new secret replaces", tunnel("password", "new"), stored_password, {"password", "new"}},
      {"other method without secret clears", tunnel("key", std::nullopt), stored_password, {"key", std::nullopt}},
      {"other method with secret stores it", tunnel("key", "new"), stored_password, {"key", "new"}},
      {"agent clears", tunnel("agent", std::nullopt), stored_key, {"agent", std::nullopt}},
      {"agent clears even with a secret", tunnel("agent", "sent"), stored_key, {"agent", std::nullopt}},
      {"no stored method counts as key", tunnel("key", std::nullopt), legacy, {"key", "old"}},
      {"no stored method, password method clears", tunnel("password", std::nullopt), legacy,
       {"password", std::nullopt}},
      {"nothing stored stays nothing", tunnel("key", std::nullopt), {}, {"key", std::nullopt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ssh_secret_to_store(c.request, c.stored), c.expected);
  }
}

TEST(ProfileSecretRules, ClientCertificatePasswordTable) {
  struct Case {
    const char* name;
    std::string new_path;
    Opt requested;
    std::string stored_path;
    Opt stored;
    Opt expected;
  };
  std::vector<Case> cases = {
      {"same path, no password keeps", "/c.p12", std::nullopt, "/c.p12", "old", "old"},
      {"same path, empty password keeps", "/c.p12", "", "/c.p12", "old", "old"},
      {"new password replaces", "/c.p12", "new", "/c.p12", "old", "new"},
      {"path differs in case drops", "/C.p12", std::nullopt, "/c.p12", "old", std::nullopt},
      {"other path drops", "/d.p12", std::nullopt, "/c.p12", "old", std::nullopt},
      {"cleared path drops even a sent password", "", "new", "/c.p12", "old", std::nullopt},
      {"new path with a password stores it", "/d.p12", "new", "", std::nullopt, "new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(client_certificate_password_to_store(c.new_path, c.requested, c.stored_path, c.stored), c.expected);
  }
}

TEST(ProfileSecretRules, JumpHostSecretsMatchByPosition) {
  std::vector<SshJumpHostRequest> stored = {{"a", 22, "u", "password", "", "sa", true},
                                            {"b", 22, "u", "password", "", "sb", true}};
  struct Case {
    const char* name;
    std::vector<SshJumpHostRequest> requested;
    std::vector<Opt> expected;
  };
  std::vector<Case> cases = {
      {"unchanged keeps both (texts trimmed first)",
       {{" a ", 22, "u ", "password", "", std::nullopt, false}, {"b", 22, "u", "password", "", "", false}},
       {"sa", "sb"}},
      {"reordered drops both", {{"b", 22, "u", "password", "", std::nullopt, false}, {"a", 22, "u", "password", "", std::nullopt, false}},
       {std::nullopt, std::nullopt}},
      {"port changed drops", {{"a", 23, "u", "password", "", std::nullopt, false}}, {std::nullopt}},
      {"method changed drops", {{"a", 22, "u", "key", "", std::nullopt, false}}, {std::nullopt}},
      {"agent never keeps, even a sent secret", {{"a", 22, "u", "agent", "", "sent", false}}, {std::nullopt}},
      {"new secret replaces", {{"a", 22, "u", "password", "", "new", false}}, {"new"}},
      {"extra hop has nothing to keep",
       {{"a", 22, "u", "password", "", std::nullopt, false}, {"b", 22, "u", "password", "", std::nullopt, false},
        {"c", 22, "u", "password", "", std::nullopt, false}},
       {"sa", "sb", std::nullopt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto hops = jump_hosts_to_store(c.requested, stored);
    ASSERT_EQ(hops.size(), c.expected.size());
    for (std::size_t i = 0; i < hops.size(); ++i) {
      EXPECT_EQ(hops[i].secret, c.expected[i]) << i;
      EXPECT_EQ(hops[i].secretStored, c.expected[i].has_value());
    }
  }
  EXPECT_EQ(jump_hosts_to_store({{" a ", 22, " u ", "password", " /k ", std::nullopt, false}}, {})[0].privateKeyPath, "/k");
}

TEST(ProfileSecretRules, DatabasePasswordClearingTable) {
  using Sql = std::optional<SqlServerConnectionOptions>;
  const Sql login = SqlServerConnectionOptions{"", "sql-login"};
  const Sql empty_auth = SqlServerConnectionOptions{"X", ""};
  const Sql entra = SqlServerConnectionOptions{"", "entra-token"};
  struct Case {
    const char* name;
    bool cloud;
    bool given;
    Sql stored;
    Sql requested;
    bool clears;
  };
  std::vector<Case> cases = {
      {"cloud sign-in always clears", true, true, login, login, true},
      {"authentication changed, no password clears", false, false, login, entra, true},
      {"authentication changed, new password written keeps", false, true, login, entra, false},
      {"same authentication keeps", false, false, entra, entra, false},
      {"absent and empty count as sql-login", false, false, std::nullopt, empty_auth, false},
      {"absent to sql-login keeps", false, false, std::nullopt, login, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(engine_options_clear_password(c.cloud, c.given, c.stored, c.requested), c.clears);
  }
  EXPECT_TRUE(password_source_clears_password("1password"));
  EXPECT_FALSE(password_source_clears_password("  "));
}

}  // namespace
}  // namespace ondrel::profiles
