// Loading saved profiles from a real store: the full record, the tree, and the stored documents.

#include <gtest/gtest.h>

#include "../store/store_test_support.hpp"
#include "contracts/json.hpp"
#include "core/profiles/profile_loading.hpp"
#include "core/profiles/stored_profile_documents.hpp"

namespace ondrel::profiles {
namespace {

struct OpenStore {
  store::testing::StoreFolder folder;
  std::shared_ptr<store::ProfileStore> store;
  std::string environment;
  OpenStore() {
    auto started = store::testing::start(folder);
    EXPECT_TRUE(started.store.has_value());
    store = *started.store;
    auto lock = store->ensure_usable();
    environment = store::testing::text_of(lock->connection(), "SELECT id FROM environments LIMIT 1");
  }
  void exec(const std::string& sql) {
    auto lock = store->ensure_usable();
    store::testing::exec(lock->connection(), sql);
  }
  // A PostgreSQL row; `extra` sets further columns ("col = value, ...").
  void add(const std::string& id, const std::string& extra = "") {
    exec("INSERT INTO connection_profiles (id, environment_id, custom_name, accent_color, engine, host, port,"
         " database_name, username, ssl_mode, connect_timeout_seconds, auto_connect, sort_order) VALUES ('" +
         id + "', '" + environment + "', 'Name " + id + "', 'blue', 'postgresql', 'db', 5432, 'shop', 'me', 'prefer', 5, 0, 0)");
    if (!extra.empty()) exec("UPDATE connection_profiles SET " + extra + " WHERE id = '" + id + "'");
  }
};

TEST(ProfileLoading, RowsToRecordsTable) {
  OpenStore open;
  open.add("plain", "password = 'pw'");
  open.add("no-key-path", "ssh_host = 'b', ssh_port = 22, ssh_username = 'u'");
  open.add("empty-key-path", "ssh_host = 'b', ssh_port = 22, ssh_username = 'u', ssh_private_key_path = '', ssh_secret = 's'");
  open.add("bad-hop",
           "ssh_host = 'b', ssh_port = 22, ssh_username = 'u', ssh_private_key_path = '', ssh_auth_method = 'password',"
           " connection_security = '{\"caCertificatePath\":\"/ca\",\"jumpHosts\":[{\"host\":\"h\",\"port\":22,\"username\":\"u\"}]}'");
  open.add("hops",
           "ssh_host = 'b', ssh_port = 22, ssh_username = 'u', ssh_private_key_path = '/k',"
           " connection_security = '{\"jumpHosts\":[{\"host\":\"h\",\"port\":2200,\"username\":\"u\",\"authMethod\":\"password\",\"secret\":\"hs\"}]}'");
  open.add("hops-no-tunnel", "connection_security = '{\"caCertificatePath\":\"/ca\",\"jumpHosts\":[{\"host\":\"h\",\"port\":1,\"username\":\"u\",\"authMethod\":\"key\"}]}'");
  open.add("reference-only", "connection_security = '{\"passwordReference\":\"item\"}'");
  open.add("sqlserver-on-pg", "engine_options = '{\"sqlserver\":{\"instance\":\"X\",\"authentication\":\"windows\"}}'");
  open.add("entra-adc", "engine_options = '{\"cloudAuth\":{\"provider\":\"entra\",\"source\":\"adc\"}}'");
  open.add("entra-cli", "engine_options = '{\"cloudAuth\":{\"provider\":\"entra\",\"source\":\"azure-cli\"}}'");

  auto load = [&](const std::string& id) { return load_profile(*open.store, id); };

  auto plain = load("plain");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->password, "pw");
  EXPECT_FALSE(plain->sshTunnel);
  EXPECT_TRUE(plain->locked);

  EXPECT_FALSE(load("no-key-path")->sshTunnel);
  auto tunnel = load("empty-key-path");
  ASSERT_TRUE(tunnel->sshTunnel);
  EXPECT_EQ(tunnel->sshTunnel->privateKeyPath, "");
  EXPECT_EQ(tunnel->sshTunnel->authMethod, "key");
  EXPECT_EQ(tunnel->sshTunnel->secret, "s");

  // A hop without authMethod makes the whole document unreadable, certificate paths included.
  auto bad = load("bad-hop");
  EXPECT_FALSE(bad->security);
  EXPECT_TRUE(bad->sshTunnel->jumpHosts.empty());

  auto hops = load("hops");
  ASSERT_EQ(hops->sshTunnel->jumpHosts.size(), 1u);
  EXPECT_EQ(hops->sshTunnel->jumpHosts[0].port, 2200);
  EXPECT_EQ(hops->sshTunnel->jumpHosts[0].secret, "hs");

  EXPECT_FALSE(load("hops-no-tunnel")->sshTunnel);
  EXPECT_TRUE(load("hops-no-tunnel")->security);
  EXPECT_FALSE(load("reference-only")->security);
  EXPECT_FALSE(load("sqlserver-on-pg")->sqlserver);
  EXPECT_FALSE(load("entra-adc")->cloudAuth);
  EXPECT_TRUE(load("entra-cli")->cloudAuth);

  auto missing = load("missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code(), ErrorCode::profile_not_found);

  // A stored SSH port out of range fails the load (the column has no CHECK).
  open.exec("UPDATE connection_profiles SET ssh_port = 70000 WHERE id = 'empty-key-path'");
  auto out_of_range = load("empty-key-path");
  ASSERT_FALSE(out_of_range);
  EXPECT_EQ(out_of_range.error().code(), ErrorCode::profile_store_unavailable);
}

TEST(ProfileLoading, TreeCarriesFlagsNeverSecrets) {
  OpenStore open;
  open.add("p",
           "password = 'db-secret-91', ssh_host = 'b', ssh_port = 22, ssh_username = 'u', ssh_private_key_path = '',"
           " ssh_auth_method = 'password', ssh_secret = 'ssh-secret-92', app_group = 'billing',"
           " connection_security = '{\"clientCertificatePath\":\"/c.p12\",\"clientCertificatePassword\":\"cert-secret-93\","
           "\"jumpHosts\":[{\"host\":\"h\",\"port\":22,\"username\":\"u\",\"authMethod\":\"password\",\"secret\":\"hop-secret-94\"}]}'");
  // A profile whose environment is gone is left out.
  open.exec("PRAGMA foreign_keys = OFF");
  open.add("orphan");
  open.exec("UPDATE connection_profiles SET environment_id = 'gone' WHERE id = 'orphan'");
  open.exec("PRAGMA foreign_keys = ON");

  auto tree = load_connection_tree(*open.store);
  ASSERT_TRUE(tree);
  const std::string text = json::to_compact_text_lossy(tree->to_json());
  for (const char* secret : {"db-secret-91", "ssh-secret-92", "cert-secret-93", "hop-secret-94"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }
  EXPECT_EQ(text.find("orphan"), std::string::npos);
  ASSERT_EQ(tree->workspaces.size(), 1u);
  const auto& p = tree->workspaces[0].environments[0].connections.at(0);
  EXPECT_TRUE(p.passwordStored);
  EXPECT_TRUE(p.sshTunnel->secretStored);
  EXPECT_TRUE(p.sshTunnel->jumpHosts.at(0).secretStored);
  EXPECT_TRUE(p.security->clientCertificatePasswordStored);
  EXPECT_EQ(p.appGroup, "billing");
  EXPECT_EQ(p.customName, "Name p");
}

TEST(ProfileLoading, ListLoaderSkipsThePrimaryAndStopsAtTheCount) {
  OpenStore open;
  for (const char* id : {"primary", "a", "b", "c", "d", "e"}) open.add(id);
  auto list = load_profile_list(*open.store, {"primary", "a", "b", "c", "d", "primary", "e"}, "primary", 4);
  ASSERT_TRUE(list);
  std::vector<std::string> ids;
  for (const auto& p : *list) ids.push_back(p.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c", "d"}));
  auto failing = load_profile_list(*open.store, {"a", "gone", "b"}, "primary", 4);
  ASSERT_FALSE(failing);
  EXPECT_EQ(failing.error().code(), ErrorCode::profile_not_found);
  EXPECT_EQ(*profile_environment_name(*open.store, "a"), "Development");
  EXPECT_EQ(profile_environment_name(*open.store, "gone").error().code(), ErrorCode::profile_not_found);
}

TEST(StoredProfileDocuments, FormatsRoundTripAndRefuseRepeatedKeys) {
  StoredEngineOptions none;
  EXPECT_FALSE(stored_engine_options_text(none));
  StoredEngineOptions sql{SqlServerConnectionOptions{"SQLEXPRESS", "sql-login"}, std::nullopt};
  EXPECT_EQ(*stored_engine_options_text(sql), R"({"sqlserver":{"instance":"SQLEXPRESS","authentication":"sql-login"}})");
  auto cloud = parse_stored_engine_options(R"({"sqlserver":null,"cloudAuth":{"provider":"aws-iam"}})");
  ASSERT_TRUE(cloud);
  EXPECT_FALSE(cloud->sqlserver);
  EXPECT_EQ(cloud->cloudAuth->provider, "aws-iam");
  EXPECT_FALSE(parse_stored_engine_options(R"({"cloudAuth":{"region":"x"}})"));
  EXPECT_FALSE(parse_stored_engine_options(R"({"sqlserver":{"instance":"a","authentication":"b"},"sqlserver":null})"));

  StoredConnectionSecurity security;
  security.passwordReference = "item";
  EXPECT_FALSE(stored_connection_security_text(security));  // a reference alone is not kept
  security.clientCertificatePath = "/c.p12";
  security.clientCertificatePassword = "pw";
  security.jumpHosts.push_back(SshJumpHostRequest{"h", 22, "u", "key", "", std::nullopt, false});
  const std::string text = *stored_connection_security_text(security);
  EXPECT_EQ(text,
            R"({"clientCertificatePath":"/c.p12","clientCertificatePassword":"pw","passwordReference":"item",)"
            R"("jumpHosts":[{"host":"h","port":22,"username":"u","authMethod":"key"}]})");
  auto back = parse_stored_connection_security(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->clientCertificatePassword, "pw");
  EXPECT_EQ(back->jumpHosts.at(0).host, "h");
  EXPECT_FALSE(parse_stored_connection_security(R"({"jumpHosts":[{"host":"h","port":70000,"username":"u","authMethod":"key"}]})"));
  EXPECT_FALSE(parse_stored_connection_security(R"({"clientKeyPath":"a","clientKeyPath":"b"})"));
}

}  // namespace
}  // namespace ondrel::profiles
