// The start-up of the store on its own thread, over real folders and real store files: the paths
// it hands out, a first start, a later start that finds settings and host keys, and the ways it
// ends without a store.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/settings/process_settings.hpp"
#include "core/store/known_hosts_cache.hpp"
#include "core/store/settings_row.hpp"
#include "core/store/store_bootstrap.hpp"
#include "store_test_support.hpp"

namespace ondrel::store {
namespace {

using testing::TempDir;

constexpr const char* kHostKey = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIGIoRTmlzm2rzix/kX9ZrbVcV6n6C2Sd1U+uYFqhMGXy";

class StoreBootstrap : public ::testing::Test {
 protected:
  void TearDown() override { settings::apply_process_settings(SettingsDocument::defaults()); }

  MetadataStoreBootstrap boot(Expected<std::filesystem::path, std::string> roaming) {
    MetadataStoreInputs inputs{.roaming_folder = std::move(roaming),
                               .keychain = std::make_shared<CredentialStoreMetadataKeychain>(credentials),
                               .steps = {}};
    return bootstrap_metadata_store("com.ondrel.app", 1'700'000'000'000, std::move(inputs));
  }

  // Waits for the thread's answer, as the setup hook does.
  static std::optional<SettingsDocument> answer(MetadataStoreBootstrap& record) {
    EXPECT_TRUE(record.store_thread.has_value());
    if (!record.store_thread) return std::nullopt;
    return record.store_thread->get();
  }

  TempDir dir;
  std::shared_ptr<platform::InMemoryCredentialStore> credentials = std::make_shared<platform::InMemoryCredentialStore>();
};

void expect_unavailable(const ProfileStoreState& profiles) {
  auto store = profiles.store();
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(store.error().code(), ErrorCode::profile_store_unavailable);
  EXPECT_EQ(store.error().message(), "Ondrel could not access saved connections.");
}

TEST_F(StoreBootstrap, FirstStartCreatesTheFolderTheStoreAndTheSampleConnection) {
  const auto roaming = dir.path() / "share";  // missing parents are created too
  auto record = boot(roaming);
  const auto folder = roaming / "com.ondrel.app";
  EXPECT_EQ(record.data_folder, folder);
  EXPECT_EQ(record.store_path, folder / "ondrel-metadata.sqlite3");
  EXPECT_EQ(record.marker_path, folder / "metadata.bootstrap");
  ASSERT_NE(record.profiles, nullptr);
  ASSERT_NE(record.secure_storage, nullptr);

  auto settings = answer(record);
  // No settings row yet: the built-in defaults are the stored document.
  ASSERT_TRUE(settings.has_value());
  EXPECT_EQ(*settings, SettingsDocument::defaults());
  // The answer comes only after the store was published: no waiting is needed now.
  ASSERT_NE(record.profiles->store_for_exit(), nullptr);

  auto store = record.profiles->store();
  ASSERT_TRUE(store.has_value());
  EXPECT_TRUE(std::filesystem::is_regular_file(record.store_path));
  EXPECT_TRUE(std::filesystem::is_regular_file(record.marker_path));
  auto sample = (*store)->has_sample_profile();
  ASSERT_TRUE(sample.has_value());
  EXPECT_TRUE(*sample);
  EXPECT_EQ(record.secure_storage->status(), SecureStorageStatus::bootstrap);
  EXPECT_EQ(record.secure_storage->store_path(), record.store_path);
}

TEST_F(StoreBootstrap, LaterStartAnswersTheStoredSettingsAndAppliesThemBeforePublishing) {
  const auto roaming = dir.path();
  {
    auto first = boot(roaming);
    ASSERT_TRUE(answer(first).has_value());
    auto store = first.profiles->store();
    ASSERT_TRUE(store.has_value());
    SettingsDocument stored;
    stored.connectionsSafety.timeoutMultiplier = 4;
    stored.connectionsSafety.maxResultRows = 50000;
    ASSERT_TRUE(save_settings(**store, stored).has_value());
    auto lock = (*store)->ensure_usable();
    ASSERT_TRUE(lock.has_value());
    testing::exec(lock->connection(), std::string("INSERT INTO ssh_known_hosts (host, port, algorithm, public_key) "
                                                  "VALUES ('bastion.example', 2222, 'ssh-ed25519', '") +
                                          kHostKey + "')");
  }
  settings::apply_process_settings(SettingsDocument::defaults());
  known_hosts_cache().replace_stored({});

  auto second = boot(roaming);
  auto settings = answer(second);
  ASSERT_TRUE(settings.has_value());
  EXPECT_EQ(settings->connectionsSafety.timeoutMultiplier, 4u);
  EXPECT_EQ(settings::current_timeout_multiplier(), 4);
  EXPECT_EQ(settings::current_max_result_rows(), 50000u);
  const auto keys = known_hosts_cache().stored_keys("bastion.example", 2222);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], *parse_openssh_public_key(kHostKey));
  known_hosts_cache().replace_stored({});
}

TEST_F(StoreBootstrap, WithoutADataFolderNothingIsOpenedAndTheStoreIsUnavailable) {
  auto record = boot(Unexpected(std::string("no home")));
  EXPECT_FALSE(record.data_folder.has_value());
  EXPECT_EQ(record.store_path, std::filesystem::path("ondrel-metadata.sqlite3"));
  EXPECT_EQ(record.marker_path, std::filesystem::path("metadata.bootstrap"));
  EXPECT_FALSE(answer(record).has_value());
  expect_unavailable(*record.profiles);
  EXPECT_EQ(record.profiles->store_for_exit(), nullptr);
  EXPECT_EQ(credentials->write_count(), 0u);
}

TEST_F(StoreBootstrap, AFolderThatCannotBeCreatedIsReportedAndTheStoreIsUnavailable) {
  const auto blocker = dir.path() / "not-a-folder";
  std::ofstream(blocker) << "x";
  ::testing::internal::CaptureStderr();
  auto record = boot(blocker);
  auto settings = answer(record);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(settings.has_value());
  EXPECT_EQ(err.rfind("Ondrel could not create its data folder: ", 0), 0u) << err;
  EXPECT_EQ(err.back(), '\n');
  expect_unavailable(*record.profiles);
}

TEST_F(StoreBootstrap, AStoreThatCannotBeOpenedPublishesItsErrorAndAnswersNoSettings) {
  const auto folder = dir.path() / "com.ondrel.app";
  std::filesystem::create_directories(folder);
  // Not a store at all, and no key for it: the open fails with its own error.
  std::ofstream(folder / "ondrel-metadata.sqlite3", std::ios::binary) << std::string(4096, '\x5a');
  auto record = boot(dir.path());
  EXPECT_FALSE(answer(record).has_value());
  auto store = record.profiles->store();
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(settings::current_timeout_multiplier(), 1);
  EXPECT_EQ(record.profiles->store_for_exit(), nullptr);
}

TEST(StartTime, IsMillisecondsSinceTheEpoch) {
  const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const auto taken = start_time_now_ms();
  EXPECT_GE(taken, before);
  EXPECT_GT(taken, 1'600'000'000'000);
}

}  // namespace
}  // namespace ondrel::store
