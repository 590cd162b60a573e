// No record the page receives may carry a secret of the profile it was built from.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contracts/json.hpp"
#include "core/profiles/saved_profile.hpp"

namespace ondrel::profiles {
namespace {

const std::vector<std::string> kSecrets = {"db-pass-1f3a", "ssh-pass-77c2", "hop1-pass-9d0e", "hop2-pass-4b61",
                                           "cert-pass-2a8f"};

SavedProfile profile_full_of_secrets() {
  SavedProfile p;
  p.id = "8d5e1f7a-0c2b-4e55-9f3e-2b7a6c1d0e4f";
  p.engine = "sqlserver";
  p.host = "db.internal";
  p.port = 1433;
  p.database = "shop";
  p.username = "app";
  p.password = kSecrets[0];
  p.sslMode = "strict";
  p.connectTimeoutSeconds = 10;
  p.sshTunnel = SshTunnelRequest{"bastion", 22, "ops", "password", "", kSecrets[1], true,
                                 {SshJumpHostRequest{"hop1", 2222, "j", "password", "", kSecrets[2], true},
                                  SshJumpHostRequest{"hop2", 22, "k", "key", "/k/id", kSecrets[3], true}}};
  p.sqlserver = SqlServerConnectionOptions{"SQLEXPRESS", "sql-login"};
  p.security = ConnectionSecurityOptions{"/ca.pem", "/client.p12", "/client.key", kSecrets[4], "", "", true};
  p.cloudAuth = CloudAuthOptions{"aws-iam", "default", "eu-west-1", "profile", "", "", ""};
  return p;
}

TEST(SavedProfileSecrets, NoRecordForThePageCarriesASecret) {
  SavedProfile p = profile_full_of_secrets();
  ProfileSummary summary = profile_summary_of(p, {"Shop", false, std::string("billing")});
  WorkspaceTree tree{{WorkspaceSummary{"w", "Local", "emerald", {EnvironmentSummary{"e", "Dev", "development", {summary}}}}}};

  std::vector<Json> records = {summary.to_json(),
                               tree.to_json(),
                               tunnel_summary_of(*p.sshTunnel).to_json(),
                               jump_host_summary_of(p.sshTunnel->jumpHosts[0]).to_json(),
                               security_summary_of(*p.security).to_json(),
                               sqlserver_summary_of(*p.sqlserver).to_json()};
  for (const Json& record : records) {
    const std::string text = json::to_compact_text_lossy(record);
    for (const auto& secret : kSecrets) EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
    for (const char* key : {"\"password\":", "\"secret\":", "\"clientCertificatePassword\":"}) {
      EXPECT_EQ(text.find(key), std::string::npos) << key << " in " << text;
    }
  }

  // The flags tell what is stored.
  const Json j = summary.to_json();
  EXPECT_EQ(j["passwordStored"], true);
  EXPECT_EQ(j["sshTunnel"]["secretStored"], true);
  EXPECT_EQ(j["sshTunnel"]["jumpHosts"][1]["secretStored"], true);
  EXPECT_EQ(j["security"]["clientCertificatePasswordStored"], true);
  EXPECT_EQ(j["state"], "offline");
  EXPECT_TRUE(j["statusMessage"].is_null());
}

TEST(SavedProfileSecrets, FlagsAreFalseWhenNothingIsStoredAndWipeClearsEverySecret) {
  SavedProfile p = profile_full_of_secrets();
  wipe_secrets(p);
  EXPECT_FALSE(p.password);
  EXPECT_FALSE(p.sshTunnel->secret);
  EXPECT_FALSE(p.sshTunnel->jumpHosts[0].secret);
  EXPECT_FALSE(p.sshTunnel->jumpHosts[1].secret);
  EXPECT_FALSE(p.security->clientCertificatePassword);

  p.sshTunnel->secretStored = false;
  p.security->clientCertificatePasswordStored = false;
  const Json j = profile_summary_of(p, {"Shop", false, std::nullopt}).to_json();
  EXPECT_EQ(j["passwordStored"], false);
  EXPECT_EQ(j["sshTunnel"]["secretStored"], false);
  EXPECT_EQ(j["security"]["clientCertificatePasswordStored"], false);
}

}  // namespace
}  // namespace ondrel::profiles
