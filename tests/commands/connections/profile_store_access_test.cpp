// Loading saved profiles for features and carrying stored secrets into an edit, on a real store.

#include <gtest/gtest.h>

#include <functional>

#include "../support/store_command_fixture.hpp"
#include "commands/connections/profile_store_access.hpp"
#include "core/profiles/profile_save.hpp"

namespace ondrel::commands::testing {
namespace {

using profiles::ConnectionSecurityOptions;
using profiles::PostgresConnectionRequest;
using profiles::SshJumpHostRequest;
using profiles::SshTunnelRequest;

const char* kId = "3f2b8c1e-5d4a-4e6f-9a7b-1c2d3e4f5a6b";

PostgresConnectionRequest stored_connection() {
  PostgresConnectionRequest c;
  c.host = "db";
  c.port = 5432;
  c.database = "shop";
  c.username = "me";
  c.password = "db-pw";
  c.sslMode = "prefer";
  c.connectTimeoutSeconds = 10;
  c.sshTunnel = SshTunnelRequest{"bastion", 22, "ops", "password", "", std::string("ssh-pw"), false,
                                 {SshJumpHostRequest{"hop1", 22, "j1", "password", "", std::string("hop1-pw"), false},
                                  SshJumpHostRequest{"hop2", 2222, "j2", "key", "/k2", std::string("hop2-pass"), false}}};
  c.security = ConnectionSecurityOptions{"", "/c.p12", "", std::string("cert-pw"), "", "", false};
  return c;
}

class ProfileStoreAccess : public StoreCommands {
 protected:
  void save(const std::string& id, const std::string& engine) {
    profiles::ProfileSaveInput in;
    in.profile_id = id;
    in.engine = engine;
    in.workspace = {workspace_id(), std::nullopt, "blue"};
    in.environment = {text("SELECT id FROM environments LIMIT 1"), std::nullopt};
    in.custom_name = id.substr(0, 8);
    in.connection = stored_connection();
    auto saved = profiles::save_profile(store(), in);
    ASSERT_TRUE(saved.has_value()) << saved.error().message();
  }
};

TEST_F(ProfileStoreAccess, ProfilesAreLoadedForFeaturesByEngine) {
  start_and_publish();
  save(kId, "postgresql");
  ASSERT_TRUE(store().seed_sample_profile(folder_.dir.path() / "sample.db"));
  const std::string sample = text("SELECT id FROM connection_profiles WHERE is_sample = 1");

  EXPECT_TRUE(load_profile_for_engine_feature(*state_, kId).has_value());
  EXPECT_TRUE(load_profile_for_engine_feature(*state_, sample).has_value());  // sqlite inspects its catalog
  auto postgres = load_postgres_profile(*state_, kId);
  ASSERT_TRUE(postgres.has_value());
  EXPECT_EQ(postgres->host, "db");
  EXPECT_EQ(postgres->password, "db-pw");
  EXPECT_EQ(load_postgres_profile(*state_, sample).error(), AppError::of(ErrorCode::sql_unsupported_engine));
  EXPECT_EQ(load_profile_from_ready_store(*state_, sample)->engine, "sqlite");

  exec("UPDATE connection_profiles SET engine = 'duckdb' WHERE is_sample = 1");
  auto duckdb = load_profile_for_engine_feature(*state_, sample);
  ASSERT_FALSE(duckdb.has_value());
  EXPECT_EQ(duckdb.error(), AppError::of(ErrorCode::sql_unsupported_engine));
  EXPECT_EQ(duckdb.error().message(), "This database engine doesn't support this.");

  const auto unknown = load_profile_from_ready_store(*state_, "no-such-profile");
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(load_profile_for_engine_feature(*state_, "no-such-profile").error(), unknown.error());
}

TEST_F(ProfileStoreAccess, AnUnusableStoreAnswersItsErrorToEveryHelper) {
  publisher_->publish(Unexpected(store::database_key_missing()));
  const auto missing = AppError::of(ErrorCode::database_key_missing);
  EXPECT_EQ(load_profile_for_engine_feature(*state_, kId).error(), missing);
  EXPECT_EQ(load_postgres_profile(*state_, kId).error(), missing);
  auto request = stored_connection();
  request.sshTunnel->secret.reset();
  EXPECT_EQ(carry_over_secrets(std::string(kId), request, *state_).error(), missing);
}

TEST_F(ProfileStoreAccess, CarryOverKeepsSecretsOnlyForUnchangedEndpoints) {
  struct Case {
    const char* name;
    std::function<void(PostgresConnectionRequest&)> edit;
    std::optional<std::string> tunnel, hop1, hop2, cert;
  };
  auto blank = [](PostgresConnectionRequest& c) {
    c.sshTunnel->secret.reset();
    c.sshTunnel->jumpHosts[0].secret = "";
    c.sshTunnel->jumpHosts[1].secret.reset();
    c.security->clientCertificatePassword.reset();
  };
  const std::vector<Case> cases = {
      {"nothing changed", blank, "ssh-pw", "hop1-pw", "hop2-pass", "cert-pw"},
      {"surrounding spaces do not count", [&](PostgresConnectionRequest& c) {
         blank(c);
         c.sshTunnel->host = "  bastion ";
         c.sshTunnel->username = "ops\t";
         c.security->clientCertificatePath = " /c.p12 ";
       }, "ssh-pw", "hop1-pw", "hop2-pass", "cert-pw"},
      {"tunnel port changed", [&](PostgresConnectionRequest& c) {
         blank(c);
         c.sshTunnel->port = 2200;
       }, std::nullopt, "hop1-pw", "hop2-pass", "cert-pw"},
      {"tunnel key path changed", [&](PostgresConnectionRequest& c) {
         blank(c);
         c.sshTunnel->privateKeyPath = "/K";
       }, std::nullopt, "hop1-pw", "hop2-pass", "cert-pw"},
      {"tunnel method changed: a password never becomes a passphrase", [&](PostgresConnectionRequest& c) {
         blank(c);
         c.sshTunnel->authMethod = "key";
       }, std::nullopt, "hop1-pw", "hop2-pass", "cert-pw"},
      {"jump host method changed", [&](PostgresConnectionRequest& c) {
         blank(c);
         c.sshTunnel->jumpHosts[1].authMethod = "password";
       }, "ssh-pw", "hop1-pw", std::nullopt, "cert-pw"},
      {"first jump host removed: positions are compared", [&](PostgresConnectionRequest& c) {
         blank(c);
         c.sshTunnel->jumpHosts.erase(c.sshTunnel->jumpHosts.begin());
       }, "ssh-pw", std::nullopt, std::nullopt, "cert-pw"},
      {"certificate file changed", [&](PostgresConnectionRequest& c) {
         blank(c);
         c.security->clientCertificatePath = "/other.p12";
       }, "ssh-pw", "hop1-pw", "hop2-pass", std::nullopt},
      {"sent secrets are kept", [](PostgresConnectionRequest& c) {
         c.sshTunnel->secret = "new-ssh";
         c.sshTunnel->jumpHosts[0].secret = "new-hop";
         c.sshTunnel->jumpHosts[1].secret = "new-pass";
         c.security->clientCertificatePassword = "new-cert";
       }, "new-ssh", "new-hop", "new-pass", "new-cert"},
  };
  start_and_publish();
  save(kId, "postgresql");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = stored_connection();
    c.edit(request);
    ASSERT_TRUE(carry_over_secrets(std::string(kId), request, *state_).has_value());
    EXPECT_EQ(request.sshTunnel->secret, c.tunnel);
    auto& hops = request.sshTunnel->jumpHosts;
    auto hop_secret = [&](std::size_t i) {
      return i < hops.size() && hops[i].secret && !hops[i].secret->empty() ? hops[i].secret : std::nullopt;
    };
    EXPECT_EQ(hop_secret(0), c.hop1);
    EXPECT_EQ(hop_secret(1), c.hop2);
    EXPECT_EQ(request.security->clientCertificatePassword, c.cert);
  }
}

TEST_F(ProfileStoreAccess, ANewProfileOrAnEditWithEverySecretNeverReadsTheStore) {
  // Nothing is published: a helper that reached the store would wait for ever.
  auto request = stored_connection();
  request.sshTunnel->secret.reset();
  ASSERT_TRUE(carry_over_secrets(std::nullopt, request, *state_).has_value());
  ASSERT_TRUE(carry_over_secrets(std::string(), request, *state_).has_value());
  EXPECT_FALSE(request.sshTunnel->secret.has_value());

  auto complete = stored_connection();
  complete.security->clientCertificatePath = "  ";  // no certificate: its password is not needed
  complete.security->clientCertificatePassword.reset();
  EXPECT_TRUE(carry_over_secrets(std::string(kId), complete, *state_).has_value());
}

}  // namespace
}  // namespace ondrel::commands::testing
