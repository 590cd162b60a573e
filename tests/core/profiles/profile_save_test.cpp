// Saving and editing profiles on a real store: stored secrets kept, replaced or cleared by an edit.

#include <gtest/gtest.h>

#include "../store/store_test_support.hpp"
#include "core/profiles/profile_loading.hpp"
#include "core/profiles/profile_save.hpp"

namespace ondrel::profiles {
namespace {

using store::testing::OpenStore;

ProfileSaveInput save_input(const OpenStore& open, const std::string& id) {
  ProfileSaveInput in;
  in.profile_id = id;
  in.engine = "postgresql";
  in.workspace = {open.workspace, std::nullopt, "blue"};
  in.environment = {open.environment, std::nullopt};
  in.custom_name = " Shop ";
  in.connection.host = "db";
  in.connection.port = 5432;
  in.connection.database = "shop";
  in.connection.username = "me";
  in.connection.password = "db-pw";
  in.connection.sslMode = "prefer";
  in.connection.connectTimeoutSeconds = 10;
  in.connection.sshTunnel = SshTunnelRequest{"bastion", 22, "ops", "password", "", std::string("ssh-pw"), false,
                                             {SshJumpHostRequest{"hop", 22, "j", "password", "", std::string("hop-pw"), false}}};
  in.connection.security = ConnectionSecurityOptions{"", "/c.p12", "", std::string("cert-pw"), "", "", false};
  return in;
}

const char* kId = "3f2b8c1e-5d4a-4e6f-9a7b-1c2d3e4f5a6b";

TEST(ProfileSave, EditKeepsCarriesOverAndClearsStoredSecrets) {
  struct Case {
    const char* name;
    std::function<void(ProfileSaveInput&)> edit;
    std::optional<std::string> password, ssh, hop, cert;
  };
  auto blank_secrets = [](ProfileSaveInput& in) {
    in.connection.password.reset();
    in.connection.sshTunnel->secret.reset();
    in.connection.sshTunnel->jumpHosts[0].secret.reset();
    in.connection.security->clientCertificatePassword = "";
  };
  std::vector<Case> cases = {
      {"nothing sent keeps everything", blank_secrets, "db-pw", "ssh-pw", "hop-pw", "cert-pw"},
      {"new secrets replace", [](ProfileSaveInput& in) {
         in.connection.password = "db-2";
         in.connection.sshTunnel->secret = "ssh-2";
         in.connection.sshTunnel->jumpHosts[0].secret = "hop-2";
         in.connection.security->clientCertificatePassword = "cert-2";
       }, "db-2", "ssh-2", "hop-2", "cert-2"},
      {"ssh method changed clears its secret", [&](ProfileSaveInput& in) {
         blank_secrets(in);
         in.connection.sshTunnel->authMethod = "key";
       }, "db-pw", std::nullopt, "hop-pw", "cert-pw"},
      {"agent clears even a sent secret", [&](ProfileSaveInput& in) {
         blank_secrets(in);
         in.connection.sshTunnel->authMethod = "agent";
         in.connection.sshTunnel->secret = "sent";
       }, "db-pw", std::nullopt, "hop-pw", "cert-pw"},
      {"other certificate file drops its password", [&](ProfileSaveInput& in) {
         blank_secrets(in);
         in.connection.security->clientCertificatePath = "/other.p12";
       }, "db-pw", "ssh-pw", "hop-pw", std::nullopt},
      {"changed hop drops its secret", [&](ProfileSaveInput& in) {
         blank_secrets(in);
         in.connection.sshTunnel->jumpHosts[0].port = 2222;
       }, "db-pw", "ssh-pw", std::nullopt, "cert-pw"},
      {"password source clears the password", [&](ProfileSaveInput& in) {
         blank_secrets(in);
         in.connection.password = "sent";
         in.connection.security->passwordSource = "vault";
       }, std::nullopt, "ssh-pw", "hop-pw", "cert-pw"},
      {"no tunnel clears the ssh secret", [&](ProfileSaveInput& in) {
         blank_secrets(in);
         in.connection.sshTunnel.reset();
       }, "db-pw", std::nullopt, std::nullopt, "cert-pw"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenStore open;
    ASSERT_TRUE(save_profile(*open.store, save_input(open, kId)));
    ProfileSaveInput edit = save_input(open, kId);
    edit.is_edit = true;
    c.edit(edit);
    auto saved = save_profile(*open.store, edit);
    ASSERT_TRUE(saved) << saved.error().message();
    auto p = load_profile(*open.store, kId);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->password, c.password);
    EXPECT_EQ(p->sshTunnel ? p->sshTunnel->secret : std::nullopt, c.ssh);
    EXPECT_EQ(p->sshTunnel && !p->sshTunnel->jumpHosts.empty() ? p->sshTunnel->jumpHosts[0].secret : std::nullopt, c.hop);
    EXPECT_EQ(p->security ? p->security->clientCertificatePassword : std::nullopt, c.cert);
  }
}

TEST(ProfileSave, PlacementNamesAndRollback) {
  OpenStore open;
  auto first = save_profile(*open.store, save_input(open, kId));
  ASSERT_TRUE(first);
  EXPECT_EQ(open.text("SELECT custom_name || '|' || locked || '|' || auto_connect FROM connection_profiles"), "Shop|1|1");

  // The same name in other case is taken; the new workspace the call made is rolled back.
  auto dup = save_input(open, "11111111-2222-4333-8444-555555555555");
  dup.custom_name = "SHOP";
  dup.workspace = {std::nullopt, std::string("Fresh"), "rose"};
  dup.environment = {std::nullopt, std::string("Main")};
  ASSERT_TRUE(save_profile(*open.store, dup));  // another workspace: the name is free there
  dup.profile_id = "66666666-2222-4333-8444-555555555555";
  dup.workspace = {std::nullopt, std::string("Second"), "rose"};
  dup.environment = {open.environment, std::nullopt};  // not an environment of the new workspace
  auto refused = save_profile(*open.store, dup);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code(), ErrorCode::invalid_profile_input);
  EXPECT_EQ(open.count("SELECT COUNT(*) FROM workspaces WHERE name = 'Second'"), 0);

  auto same_name = save_input(open, "77777777-2222-4333-8444-555555555555");
  same_name.custom_name = "shop";
  auto taken = save_profile(*open.store, same_name);
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().code(), ErrorCode::duplicate_profile_name);

  auto missing = save_input(open, "88888888-2222-4333-8444-555555555555");
  missing.is_edit = true;
  missing.custom_name = "Other";
  auto gone = save_profile(*open.store, missing);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().code(), ErrorCode::profile_not_found);

  auto moved = update_profile_details(*open.store, {kId, {std::nullopt, std::string("Fresh"), "blue"},
                                                    {std::nullopt, std::string("Main")}, "Shop"});
  ASSERT_FALSE(moved);  // Fresh exists already
  EXPECT_EQ(moved.error().code(), ErrorCode::duplicate_workspace_name);

  auto locked = set_profile_locked(*open.store, kId, false);
  ASSERT_TRUE(locked);
  EXPECT_FALSE(locked->locked);
  EXPECT_EQ(set_profile_locked(*open.store, "nope", true).error().code(), ErrorCode::profile_not_found);
}

}  // namespace
}  // namespace ondrel::profiles
