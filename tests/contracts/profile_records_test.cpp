#include <gtest/gtest.h>

#include <string>

#include "contracts/profile_records.hpp"
#include "support/golden.hpp"

namespace ondrel {
namespace {

std::string text(const Json& value) { return *json::to_compact_text(value); }

ProfileSummary postgres_profile() {
  ProfileSummary p;
  p.id = "p-1";
  p.customName = "Orders \"prod\"";
  p.engine = "postgresql";
  p.host = "db.example.internal";
  p.port = 5432;
  p.database = "orders";
  p.username = "app";
  p.autoConnect = true;
  p.sslMode = "verify-full";
  p.connectTimeoutSeconds = 255;
  return p;
}

ProfileSummary full_profile() {
  ProfileSummary p = postgres_profile();
  p.id = "p-2";
  p.engine = "sqlserver";
  p.state = ProfileConnectionState::connected;
  p.statusMessage = "Connected.";
  p.locked = true;
  p.passwordStored = true;
  p.appGroup = "billing";
  SshTunnelSummary tunnel{"bastion", 2222, "ops", "agent", "", true, {}};
  tunnel.jumpHosts.push_back({"jump-1", 22, "ops", "key", "/home/ops/.ssh/id_ed25519", false});
  p.sshTunnel = tunnel;
  p.sqlserver = SqlServerConnectionSummary{"SQLEXPRESS", "sql"};
  p.security = ConnectionSecuritySummary{"/etc/ca.pem", "/etc/client.pem", "/etc/client.key", true, "vault", "kv/db"};
  p.cloudAuth = CloudAuthOptions{"entra", "", "", "azure-cli", "", "tenant-1", ""};
  return p;
}

TEST(ProfileRecords, MinimalProfileWritesNullsAndOmitsOptionalGroups) {
  const std::string written = text(postgres_profile().to_json());
  testing::expect_golden("profile_summary_minimal.json", written);
  for (const char* omitted : {"\"sqlserver\"", "\"security\"", "\"cloudAuth\""}) {
    EXPECT_EQ(written.find(omitted), std::string::npos) << omitted;
  }
  EXPECT_NE(written.find(R"("statusMessage":null)"), std::string::npos);
  EXPECT_NE(written.find(R"("sshTunnel":null)"), std::string::npos);
  EXPECT_NE(written.find(R"("appGroup":null)"), std::string::npos);
  EXPECT_NE(written.find(R"("state":"offline")"), std::string::npos);
  EXPECT_NE(written.find(R"("connectTimeoutSeconds":255)"), std::string::npos);
}

TEST(ProfileRecords, FullProfileKeepsKeyOrderAndCarriesNoSecret) {
  const Json value = full_profile().to_json();
  testing::expect_golden("profile_summary_full.json", text(value));
  std::vector<std::string> keys;
  for (const auto& [key, v] : value.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "customName", "engine", "host", "port", "database", "username",
                                            "autoConnect", "locked", "state", "statusMessage", "sslMode",
                                            "connectTimeoutSeconds", "sshTunnel", "passwordStored", "isSample",
                                            "appGroup", "sqlserver", "security", "cloudAuth"}));
  EXPECT_TRUE(value["security"]["clientCertificatePasswordStored"].get<bool>());
  EXPECT_FALSE(value["security"].contains("clientCertificatePassword"));
}

TEST(ProfileRecords, WorkspaceTreeWritesEmptyArrays) {
  WorkspaceTree tree;
  WorkspaceSummary empty_workspace{"w-2", "Empty", "#888888", {}};
  EnvironmentSummary empty_environment{"e-2", "Staging", "staging", {}};
  EnvironmentSummary production{"e-1", "Production", "production", {postgres_profile()}};
  tree.workspaces.push_back(WorkspaceSummary{"w-1", "Main", "#3366ff", {production, empty_environment}});
  tree.workspaces.push_back(empty_workspace);
  const std::string written = text(tree.to_json());
  testing::expect_golden("workspace_tree.json", written);
  EXPECT_NE(written.find(R"("environments":[])"), std::string::npos);
  EXPECT_NE(written.find(R"("connections":[])"), std::string::npos);
  EXPECT_EQ(text(WorkspaceTree{}.to_json()), R"({"workspaces":[]})");
}

TEST(ProfileRecords, ConnectionStatusChangeAndTableName) {
  const ProfileConnectionChange lost{{"p-1", ProfileConnectionState::offline, "The connection was lost."},
                                     ProfileConnectionReason::lost};
  testing::expect_golden("profile_connection_change.json", text(lost.to_json()));
  const struct {
    ProfileConnectionStatus status;
    std::string expected;
  } cases[] = {
      {{"p-1", ProfileConnectionState::connected, std::nullopt}, R"({"profileId":"p-1","state":"connected","message":null})"},
      {{"p-2", ProfileConnectionState::offline, "Disconnected."}, R"({"profileId":"p-2","state":"offline","message":"Disconnected."})"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(c.status.to_json()), c.expected);
  EXPECT_EQ(text(ProfileConnectionChange{{"p", ProfileConnectionState::connected, std::nullopt},
                                         ProfileConnectionReason::reconnected}
                     .to_json()),
            R"({"status":{"profileId":"p","state":"connected","message":null},"reason":"reconnected"})");
  EXPECT_EQ(profile_connection_reason_name(ProfileConnectionReason::idle), "idle");
  EXPECT_EQ(text(SchemaTableName{"public", "orders"}.to_json()), R"({"schemaName":"public","name":"orders"})");
}

}  // namespace
}  // namespace ondrel
