// Reaching the store from the rest of the program: waiting for the open, opening errors, the
// post-start integrity check, the fresh store a reset installs, and the store-open thread.

#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <future>
#include <latch>
#include <thread>

#include "core/store/secure_storage_actions.hpp"
#include "core/store/store_open_thread.hpp"
#include "store_test_support.hpp"

namespace ondrel::store {
namespace {

using testing::start;
using testing::StoreFolder;

TEST(ProfileStoreState, ReadersWaitForThePublishedStore) {
  auto [state, publisher] = ProfileStoreState::create();
  EXPECT_EQ(state->store_for_exit(), nullptr);  // never waits
  auto reader = std::async(std::launch::async, [state = state] { return state->store(); });
  EXPECT_EQ(reader.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);

  StoreFolder folder;
  auto started = start(folder);
  ASSERT_TRUE(started.store.has_value());
  publisher.publish(started.store);
  auto result = reader.get();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, *started.store);
  EXPECT_EQ(state->store_for_exit(), *started.store);
  auto answered = state->with_store([](ProfileStore& store) { return store.has_user_profiles(); });
  ASSERT_TRUE(answered.has_value());
  EXPECT_FALSE(*answered);
}

TEST(ProfileStoreState, AnOpeningErrorIsAnsweredToEveryReader) {
  auto [state, publisher] = ProfileStoreState::create();
  publisher.publish(Unexpected(database_key_missing()));
  for (int i = 0; i < 2; ++i) {
    auto result = state->store();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), database_key_missing());
    EXPECT_EQ(result.error().message(), "The encryption key for Ondrel's existing local data is missing.");
  }
  EXPECT_FALSE(state->verify_after_open());
}

TEST(ProfileStoreState, APublisherThatGoesAwayLeavesTheStoreUnavailable) {
  std::shared_ptr<ProfileStoreState> state;
  {
    auto created = ProfileStoreState::create();
    state = created.first;
  }
  EXPECT_EQ(state->store().error(), profile_store_unavailable());
}

TEST(ProfileStoreState, FailedIntegrityCheckMakesTheStoreUnusableUntilAReset) {
  StoreFolder folder;
  testing::damage_unread_page(folder);
  const auto damaged = testing::read_file(folder.store_path());

  auto started = start(folder);
  ASSERT_TRUE(started.store.has_value());  // the fast open does not examine every page
  auto [state, publisher] = ProfileStoreState::create();
  publisher.publish(started.store);
  started.store = Unexpected(profile_store_unavailable());  // only the state holds the store now

  EXPECT_TRUE(state->verify_after_open());
  EXPECT_TRUE(state->unusable());
  EXPECT_EQ(state->store().error(), database_corrupt());
  EXPECT_EQ(state->store().error().message(), "Ondrel's encrypted local data could not be verified.");
  EXPECT_EQ(state->store_for_exit(), nullptr);
  EXPECT_EQ(activate_secure_storage(started.manager, *state).error(), database_corrupt());
  EXPECT_EQ(started.manager.status(), SecureStorageStatus::bootstrap);  // status reads the key cell only
  EXPECT_EQ(testing::read_file(folder.store_path()), damaged);  // let go without a checkpoint

  std::shared_ptr<ProfileStore> reloaded;
  auto reset = reset_secure_storage(started.manager, *state, {},
                                    [&](const std::shared_ptr<ProfileStore>& store) { reloaded = store; });
  ASSERT_TRUE(reset.has_value()) << reset.error().message();
  EXPECT_EQ(*reset, SecureStorageStatus::bootstrap);
  auto fresh = state->store();
  ASSERT_TRUE(fresh.has_value());
  EXPECT_EQ(*fresh, reloaded);
  EXPECT_EQ(state->store_for_exit(), reloaded);
  EXPECT_FALSE(state->verify_after_open());  // a replacement is not checked again

  // The fresh store opens and verifies, so a second reset is refused.
  auto second = reset_secure_storage(started.manager, *state);
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), secure_storage_reset_refused());
  EXPECT_EQ(state->install_fresh_store(reloaded).error(), secure_storage_reset_refused());
}

TEST(ProfileStoreState, HealthyStoreRefusesAFreshOne) {
  StoreFolder folder;
  auto started = start(folder);
  ASSERT_TRUE(started.store.has_value());
  auto [state, publisher] = ProfileStoreState::create();
  publisher.publish(started.store);
  EXPECT_FALSE(state->verify_after_open());
  EXPECT_EQ(state->install_fresh_store(*started.store).error(), secure_storage_reset_refused());
  auto activated = activate_secure_storage(started.manager, *state);
  ASSERT_TRUE(activated.has_value());
  EXPECT_EQ(to_string(*activated), "secured");
}

TEST(StoreOpenThread, OpensOnItsOwnNamedThreadWithoutBlockingTheCaller) {
  StoreFolder folder;
  const auto data = folder.dir.path() / "data";
  auto [manager, loader] = SecureStorageManager::create(data / kStoreFileName, data / kBootstrapKeyFileName,
                                                        folder.keychain());
  auto [state, publisher] = ProfileStoreState::create();
  std::latch release(1);
  std::string thread_name;
  StoreOpenJob job{data, manager, std::move(loader), std::move(publisher), {},
                   [&](const std::shared_ptr<ProfileStore>& store) {
                     char name[32] = {};
                     pthread_getname_np(pthread_self(), name, sizeof name);
                     thread_name = name;
                     EXPECT_NE(store, nullptr);
                     release.wait();  // the caller must already have its answer
                   },
                   std::nullopt};
  ASSERT_TRUE(start_store_open_thread(std::move(job)));
  EXPECT_EQ(state->store_for_exit(), nullptr);
  release.count_down();
  auto store = state->store();
  ASSERT_TRUE(store.has_value());
  EXPECT_EQ(thread_name, "ondrel-store-op");  // the name cut to Linux's 15 characters
  EXPECT_TRUE((*store)->has_sample_profile().value_or(false));
  EXPECT_EQ(manager.status(), SecureStorageStatus::bootstrap);
  EXPECT_TRUE(std::filesystem::exists(data / kBootstrapKeyFileName));
  // The detached thread lets go of the state after publishing it. Holding it until then keeps the
  // store's last close on this thread, not on one still running while the test program exits.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (state.use_count() > 1 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_EQ(state.use_count(), 1);
}

TEST(StoreOpenThread, DataFolderThatCannotBeCreatedLeavesBothCellsUnavailable) {
  StoreFolder folder;
  testing::write_file(folder.dir.path() / "blocker", {1});
  const auto data = folder.dir.path() / "blocker" / "data";
  auto [manager, loader] = SecureStorageManager::create(data / kStoreFileName, data / kBootstrapKeyFileName,
                                                        folder.keychain());
  auto [state, publisher] = ProfileStoreState::create();
  open_metadata_store(StoreOpenJob{data, manager, std::move(loader), std::move(publisher), {}, {}, std::nullopt});
  EXPECT_EQ(state->store().error(), profile_store_unavailable());
  EXPECT_EQ(manager.status(), SecureStorageStatus::unavailable);
}

}  // namespace
}  // namespace ondrel::store
