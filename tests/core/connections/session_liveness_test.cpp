// The connection tree's live state and the sweep of a profile's dead sessions.

#include "manager_test_support.hpp"

namespace ondrel::connections::testing {
namespace {

using SessionLiveness = ManagerTest;

ProfileSummary summary(const std::string& id, ProfileConnectionState state, std::optional<std::string> message) {
  ProfileSummary profile;
  profile.id = id;
  profile.state = state;
  profile.statusMessage = std::move(message);
  return profile;
}

TEST_F(SessionLiveness, TheTreeShowsLiveSessionsAndDropsDeadPostgresOnes) {
  for (const auto& [id, engine] : {std::pair{"pg", "postgresql"}, std::pair{"dead", "postgresql"},
                                   std::pair{"lite", "sqlite"}, std::pair{"my", "mysql"}}) {
    const auto profile = fake_profile(id, engine);
    ASSERT_TRUE(run([&]() { return manager->open_profile_session(profile); }).has_value());
  }
  connector->backend(run([this]() { return manager->find_postgres_session("dead"); })->id())->close();
  // A MySQL session counts as connected whatever the state of its connection.
  connector->backend(run([this]() { return manager->find_mysql_session("my"); })->id())->close();

  WorkspaceTree tree;
  tree.workspaces.push_back(WorkspaceSummary{"w", "W", "blue", {}});
  tree.workspaces[0].environments.push_back(EnvironmentSummary{"e", "E", "dev", {}});
  auto& profiles = tree.workspaces[0].environments[0].connections;
  for (const char* id : {"pg", "dead", "lite", "my"}) {
    profiles.push_back(summary(id, ProfileConnectionState::offline, std::string("as loaded")));
  }
  profiles.push_back(summary("none", ProfileConnectionState::offline, std::string("as loaded")));

  auto first = tree;
  run([&]() { return manager->refresh_session_liveness(first); });
  const auto& listed = first.workspaces[0].environments[0].connections;
  auto state_of = [](const ProfileSummary& profile) {
    return std::string(profile.state == ProfileConnectionState::connected ? "connected" : "offline") + " " +
           profile.statusMessage.value_or("null");
  };
  EXPECT_EQ(state_of(listed[0]), "connected null");
  EXPECT_EQ(state_of(listed[1]), "offline Connection lost. Reconnect to continue.");
  EXPECT_EQ(state_of(listed[2]), "connected null");
  EXPECT_EQ(state_of(listed[3]), "connected null");
  EXPECT_EQ(state_of(listed[4]), "offline as loaded");
  EXPECT_EQ(run([this]() { return manager->find_postgres_session("dead"); }), nullptr);

  // The dead session is gone: listed again, the profile shows as it was loaded.
  auto second = tree;
  run([&]() { return manager->refresh_session_liveness(second); });
  EXPECT_EQ(state_of(second.workspaces[0].environments[0].connections[1]), "offline as loaded");
}

TEST_F(SessionLiveness, TheSweepTakesOnlyWhatDiedAndSaysWhetherTheSharedSessionDid) {
  const auto profile = fake_profile("pg", "postgresql");
  ASSERT_TRUE(run([&]() { return manager->open_profile_session(profile); }).has_value());
  auto healthy = *acquire(profile, "e1");
  EXPECT_FALSE(run([this]() { return manager->prune_closed_sessions("pg"); }));
  EXPECT_NE(run([this]() { return manager->find_postgres_session("pg"); }), nullptr);

  connector->backend(run([this]() { return manager->find_postgres_session("pg"); })->id())->close();
  EXPECT_TRUE(run([this]() { return manager->prune_closed_sessions("pg"); }));
  EXPECT_EQ(run([this]() { return manager->find_postgres_session("pg"); }), nullptr);
  EXPECT_FALSE(healthy.is_closed());
  EXPECT_EQ(*acquire(profile, "e1"), healthy);
}

}  // namespace
}  // namespace ondrel::connections::testing
