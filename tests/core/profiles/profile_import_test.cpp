// Import on a real store: checks first, numbered names, groups, and all-or-nothing.

#include <gtest/gtest.h>

#include "../store/store_test_support.hpp"
#include "core/profiles/profile_import.hpp"
#include "core/profiles/profile_loading.hpp"

namespace ondrel::profiles {
namespace {

using store::testing::OpenStore;

ImportConnectionRequest pg(const std::string& name, std::optional<std::string> group = std::nullopt) {
  ImportConnectionRequest item;
  item.engine = "postgresql";
  item.customName = name;
  item.connection.host = " db.local ";
  item.connection.port = 5432;
  item.connection.database = "shop";
  item.connection.username = "me";
  item.connection.password = "import-secret";
  item.connection.sslMode = "prefer";
  item.serverGroup = std::move(group);
  return item;
}

TEST(ProfileImport, NamesAreNumberedAndGroupsShareAnEnvironment) {
  OpenStore open;
  WorkspaceChoiceRequest ws{open.workspace, std::string("ignored"), "blue"};
  EnvironmentChoiceRequest env{open.environment, std::nullopt};
  auto first = insert_imported_profiles(*open.store, ws, env, {pg("Orders"), pg("orders"), pg("Orders ")});
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_EQ(first->profile_ids.size(), 3u);
  EXPECT_EQ(open.column("SELECT custom_name || '@' || sort_order FROM connection_profiles ORDER BY sort_order"),
            (std::vector<std::string>{"Orders@0", "orders 2@1", "Orders 3@2"}));

  auto grouped = insert_imported_profiles(*open.store, ws, env, {pg("A", " Prod "), pg("B", "PROD"), pg("C", "  ")});
  ASSERT_TRUE(grouped);
  EXPECT_EQ(open.count("SELECT COUNT(*) FROM environments WHERE name = 'Prod' AND classification = 'custom'"), 1);
  EXPECT_EQ(open.column("SELECT e.name || ':' || p.custom_name || '@' || p.sort_order FROM connection_profiles p "
                        "JOIN environments e ON e.id = p.environment_id WHERE p.custom_name IN ('A','B','C') "
                        "ORDER BY p.custom_name"),
            (std::vector<std::string>{"Prod:A@0", "Prod:B@1", "Development:C@3"}));
  EXPECT_EQ(open.text("SELECT host || '|' || auto_connect || '|' || locked || '|' || password FROM connection_profiles "
                      "WHERE custom_name = 'A'"),
            "db.local|0|0|import-secret");
}

TEST(ProfileImport, AnyFailureLeavesNothingBehind) {
  OpenStore open;
  const auto before_profiles = open.count("SELECT COUNT(*) FROM connection_profiles");
  const auto before_workspaces = open.count("SELECT COUNT(*) FROM workspaces");

  // A new workspace and environment, then an item whose row the table refuses (port 1..65535 holds,
  // but a connect timeout above 60 breaks the table's CHECK): everything is rolled back.
  auto bad = pg("Late");
  bad.connection.connectTimeoutSeconds = 200;
  auto failed = insert_imported_profiles(*open.store, {std::nullopt, std::string("Imported"), "rose"},
                                         {std::nullopt, std::string("Main")}, {pg("Early"), bad});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code(), ErrorCode::profile_store_unavailable);
  EXPECT_EQ(open.count("SELECT COUNT(*) FROM connection_profiles"), before_profiles);
  EXPECT_EQ(open.count("SELECT COUNT(*) FROM workspaces"), before_workspaces);
  EXPECT_EQ(open.count("SELECT COUNT(*) FROM environments WHERE name = 'Main'"), 0);

  // Checks that run before anything is read.
  struct Case {
    const char* name;
    std::vector<ImportConnectionRequest> items;
    std::string color;
  };
  auto no_host = pg("x");
  no_host.connection.host = " ";
  auto bad_mode = pg("x");
  bad_mode.connection.sslMode = "verify-ca";
  auto duck = pg("x");
  duck.engine = "duckdb";
  auto blank_name = pg("  ");
  std::vector<Case> cases = {{"empty list", {}, "blue"},       {"bad colour", {pg("x")}, "Blue"},
                             {"no host", {no_host}, "blue"},   {"tls mode", {bad_mode}, "blue"},
                             {"duckdb", {duck}, "blue"},       {"blank name", {blank_name}, "blue"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = insert_imported_profiles(*open.store, {open.workspace, std::nullopt, c.color},
                                           {open.environment, std::nullopt}, c.items);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code(), ErrorCode::invalid_profile_input);
  }
}

TEST(ProfileImport, AllThousandNamesTakenFailsTheWholeBatch) {
  OpenStore open;
  {
    auto lock = open.store->ensure_usable();
    store::testing::exec(lock->connection(),
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                         "INSERT INTO connection_profiles (id, environment_id, custom_name, accent_color, engine, host,"
                         " port, database_name, username, ssl_mode, connect_timeout_seconds, auto_connect, sort_order)"
                         " SELECT 'p' || i, '" + open.environment + "', CASE i WHEN 1 THEN 'Orders' ELSE 'Orders ' || i END,"
                         " 'blue', 'postgresql', 'h', 5432, 'd', 'u', 'prefer', 5, 0, i FROM n");
  }
  auto result = insert_imported_profiles(*open.store, {open.workspace, std::nullopt, "blue"},
                                         {open.environment, std::nullopt}, {pg("Fresh"), pg("orders")});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code(), ErrorCode::duplicate_profile_name);
  EXPECT_EQ(open.count("SELECT COUNT(*) FROM connection_profiles WHERE custom_name = 'Fresh'"), 0);
}

TEST(ProfileImport, SecretsAreStoredOnlyWhereTheRulesAllow) {
  OpenStore open;
  auto source = pg("Sourced");
  source.connection.security = ConnectionSecurityOptions{};
  source.connection.security->passwordSource = "1password";
  auto tunnel = pg("Tunnel");
  tunnel.connection.sshTunnel = SshTunnelRequest{"bastion", 22, "ops", "agent", "", std::string("agent-secret"), false, {}};
  auto lite = pg("Lite");
  lite.engine = "sqlite";
  lite.connection.database = "/tmp/x.db";
  auto done = insert_imported_profiles(*open.store, {open.workspace, std::nullopt, "blue"},
                                       {open.environment, std::nullopt}, {source, tunnel, lite});
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_EQ(open.count("SELECT password IS NULL FROM connection_profiles WHERE custom_name = 'Sourced'"), 1);
  EXPECT_EQ(open.text("SELECT ssh_auth_method || '|' || (ssh_secret IS NULL) FROM connection_profiles WHERE custom_name = 'Tunnel'"),
            "agent|1");
  EXPECT_EQ(open.text("SELECT host || port || ssl_mode || (password IS NULL) || (connection_security IS NULL) "
                      "FROM connection_profiles WHERE custom_name = 'Lite'"),
            "local1disable11");
  auto loaded = load_profile(*open.store, done->profile_ids[0]);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->security->passwordSource, "1password");
}

TEST(ProfileValidation, PlacementAndSqlServerOptions) {
  EXPECT_TRUE(validate_profile_placement("Shop", {std::string("w"), std::nullopt, "emerald"}, {std::string("e"), std::nullopt}));
  for (const auto& color : {"slate-soft", "EMERALD", "emerald "}) {
    EXPECT_FALSE(validate_profile_placement("Shop", {std::string("w"), std::nullopt, color}, {std::string("e"), std::nullopt}));
  }
  EXPECT_FALSE(validate_profile_placement("  ", {std::string("w"), std::nullopt, "blue"}, {std::string("e"), std::nullopt}));
  EXPECT_FALSE(validate_profile_placement("Shop", {std::string("w"), std::string("n"), "blue"}, {std::string("e"), std::nullopt}));
  EXPECT_FALSE(validate_profile_placement("Shop", {std::nullopt, std::string("  "), "blue"}, {std::string("e"), std::nullopt}));
  EXPECT_FALSE(validate_profile_placement("Shop", {std::string("w"), std::nullopt, "blue"}, {std::nullopt, std::nullopt}));

  EXPECT_TRUE(validate_sqlserver_options(std::nullopt));
  EXPECT_TRUE(validate_sqlserver_options(SqlServerConnectionOptions{"Ab1#$_", ""}));
  EXPECT_TRUE(validate_sqlserver_options(SqlServerConnectionOptions{"   ", "windows"}));
  EXPECT_FALSE(validate_sqlserver_options(SqlServerConnectionOptions{std::string(17, 'a'), ""}));
  EXPECT_FALSE(validate_sqlserver_options(SqlServerConnectionOptions{"a-b", ""}));
  EXPECT_FALSE(validate_sqlserver_options(SqlServerConnectionOptions{"", "Windows"}));
}

}  // namespace
}  // namespace ondrel::profiles
