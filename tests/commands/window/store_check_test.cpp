#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include "../../core/store/store_test_support.hpp"
#include "core/store/profile_store_state.hpp"
#include "core/store/store_error.hpp"
#include "window_command_fixture.hpp"

namespace ondrel::commands::window_testing {
namespace {

using store::testing::damage_unread_page;

using Actions = std::vector<WindowAction>;

// The folder outlives the shell, which holds the store.
struct StoreFolderFirst {
  store::testing::StoreFolder folder_;
};

class StoreCheck : protected StoreFolderFirst, public WindowCommands {
 protected:
  // Opens the folder's store and publishes it as the store-open thread does.
  std::shared_ptr<store::ProfileStoreState> publish_store() {
    auto started = store::testing::start(folder_);
    EXPECT_TRUE(started.store.has_value());
    auto [state, publisher] = store::ProfileStoreState::create();
    publisher.publish(std::move(started.store));
    shell_.states().manage(state);
    return state;
  }
  bool check() {
    const CommandContext& context = context_;
    return asio::co_spawn(runtime_.task_executor(), [&context] { return check_store_at_startup(context); },
                          asio::use_future)
        .get();
  }
};

TEST_F(StoreCheck, DamagedStoreIsMarkedAndThePageReloadsIntoRecovery) {
  damage_unread_page(folder_);
  auto state = publish_store();
  shell_.add_window("main", fake_window(true));
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(check());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Ondrel's local store failed its integrity check; showing recovery\n");
  EXPECT_EQ(shell_.window("main")->actions, Actions{WindowAction::reload});
  auto later = state->store();
  ASSERT_FALSE(later.has_value());
  EXPECT_EQ(later.error(), store::database_corrupt());
  EXPECT_EQ(later.error().message(), "Ondrel's encrypted local data could not be verified.");
}

TEST_F(StoreCheck, HealthyStoreLeavesThePageAlone) {
  auto state = publish_store();
  shell_.add_window("main", fake_window(true));
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(check());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(shell_.window("main")->actions, Actions{});
  EXPECT_TRUE(state->store().has_value());
}

TEST_F(StoreCheck, StoreThatNeverOpenedHasNothingToCheck) {
  {
    auto [state, publisher] = store::ProfileStoreState::create();
    shell_.states().manage(state);
  }  // the publisher goes unpublished: the opening failed
  shell_.add_window("main");
  EXPECT_FALSE(check());
  EXPECT_EQ(shell_.window("main")->actions, Actions{});
}

// The check runs while the store may still be opening: it waits for the outcome.
TEST_F(StoreCheck, CheckWaitsForAStoreStillOpening) {
  damage_unread_page(folder_);
  auto [state, publisher] = store::ProfileStoreState::create();
  shell_.states().manage(state);
  shell_.add_window("main", fake_window(true));
  const CommandContext& context = context_;
  ::testing::internal::CaptureStderr();
  auto checked =
      asio::co_spawn(runtime_.task_executor(), [&context] { return check_store_at_startup(context); }, asio::use_future);
  EXPECT_EQ(checked.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  auto started = store::testing::start(folder_);
  ASSERT_TRUE(started.store.has_value());
  publisher.publish(std::move(started.store));
  EXPECT_TRUE(checked.get());
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_EQ(shell_.window("main")->actions, Actions{WindowAction::reload});
}

// The whole road: the page reveals, the deferred check finds the damage, the page reloads.
TEST_F(StoreCheck, RevealLeadsToTheCheckOfADamagedStore) {
  damage_unread_page(folder_);
  auto state = publish_store();
  manage_reveal(false);
  shell_.add_window("main");
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(call("reveal_main_window").resolved);
  EXPECT_TRUE(eventually([&] { return shell_.window("main")->actions.size() == 2; }));
  runtime_.shutdown();
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_EQ(shell_.window("main")->actions, (Actions{WindowAction::show, WindowAction::reload}));
  EXPECT_TRUE(state->unusable());
}

}  // namespace
}  // namespace ondrel::commands::window_testing
