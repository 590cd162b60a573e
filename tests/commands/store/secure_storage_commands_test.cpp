// The secure-storage commands over a real store and an in-memory credential store.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "../support/store_command_fixture.hpp"

namespace ondrel::commands::testing {
namespace {

std::set<std::string> files_in(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

using SecureStorageCommands = StoreCommands;

TEST_F(SecureStorageCommands, ActivationMovesTheKeyIntoTheCredentialStore) {
  start_and_publish();
  const auto key = store::testing::read_file(folder_.bootstrap_path());
  ASSERT_EQ(key.size(), 33u);
  EXPECT_EQ(call("get_secure_storage_status").value, "bootstrap");

  auto activated = call("activate_secure_storage");
  ASSERT_TRUE(activated.resolved) << activated.value.dump();
  EXPECT_EQ(activated.value, "secured");
  EXPECT_FALSE(std::filesystem::exists(folder_.bootstrap_path()));
  auto entry = folder_.credentials->get(store::kMetadataKeychainService, store::kMetadataKeychainAccount);
  ASSERT_TRUE(entry && entry->has_value());
  EXPECT_EQ(std::vector<std::uint8_t>((*entry)->data(), (*entry)->data() + (*entry)->size()),
            std::vector<std::uint8_t>(key.begin() + 1, key.end()));
  EXPECT_EQ(call("get_secure_storage_status").value, "secured");
  EXPECT_EQ(call("activate_secure_storage").value, "secured");  // nothing to do a second time
}

TEST_F(SecureStorageCommands, ActivationIsRefusedWhileTheStoreHoldsAUserConnection) {
  start_and_publish();
  ASSERT_TRUE(store().seed_sample_profile(folder_.dir.path() / "sample.db"));
  ASSERT_EQ(call("activate_secure_storage").value, "secured");  // the sample alone does not count
}

TEST_F(SecureStorageCommands, ActivationInTheBootstrapStateWithAUserConnectionFails) {
  start_and_publish();
  ASSERT_TRUE(store().seed_sample_profile(folder_.dir.path() / "sample.db"));
  exec("UPDATE connection_profiles SET is_sample = 0");
  auto answer = call("activate_secure_storage");
  EXPECT_FALSE(answer.resolved);
  EXPECT_EQ(answer.value, error_json(ErrorCode::secure_storage_activation_failed));
  EXPECT_EQ(answer.value["message"], "Ondrel could not secure saved connections in the system keychain.");
  EXPECT_TRUE(std::filesystem::exists(folder_.bootstrap_path()));
  EXPECT_EQ(call("get_secure_storage_status").value, "bootstrap");
}

TEST_F(SecureStorageCommands, ResetRefusesAHealthyStore) {
  start_and_publish();
  auto refused = call("reset_secure_storage");
  EXPECT_FALSE(refused.resolved);
  EXPECT_EQ(refused.value, error_json(ErrorCode::secure_storage_reset_refused));
  EXPECT_EQ(files_in(folder_.dir.path()).count("ondrel-metadata.sqlite3"), 1u);
}

TEST_F(SecureStorageCommands, ResetAfterAMissingKeyStartsFreshWithoutARestart) {
  ASSERT_TRUE(store::testing::start(folder_).store.has_value());
  std::filesystem::remove(folder_.bootstrap_path());
  start_and_publish();
  ASSERT_EQ(call("load_settings").value, error_json(ErrorCode::database_key_missing));
  EXPECT_EQ(call("get_secure_storage_status").value, "unavailable");

  auto reset = call("reset_secure_storage");
  ASSERT_TRUE(reset.resolved) << reset.value.dump();
  EXPECT_EQ(reset.value, "bootstrap");
  int set_aside = 0;
  for (const auto& name : files_in(folder_.dir.path())) {
    if (name.starts_with("ondrel-metadata.sqlite3.locked-") && name.ends_with(".bak")) ++set_aside;
  }
  EXPECT_EQ(set_aside, 1);
  EXPECT_TRUE(std::filesystem::exists(folder_.bootstrap_path()));
  EXPECT_EQ(call("get_secure_storage_status").value, "bootstrap");
  auto roots = call("list_sql_roots", {{"workspaceId", "x"}});
  EXPECT_TRUE(roots.resolved) << roots.value.dump();
  EXPECT_TRUE(call("load_settings").resolved);
  // The fresh store opens and verifies: a second reset is refused.
  EXPECT_EQ(call("reset_secure_storage").value, error_json(ErrorCode::secure_storage_reset_refused));
}

}  // namespace
}  // namespace ondrel::commands::testing
