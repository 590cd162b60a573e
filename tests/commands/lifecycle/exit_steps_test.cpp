// The end of the process: which exit requests are held back for the page, the exit steps under
// their limit with a step that overruns, the wait for the last workspace saves, and the store
// checkpoint that always follows.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <thread>

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "commands/lifecycle/exit_steps.hpp"
#include "core/runtime/task_helpers.hpp"
#include "core/runtime/work_locks.hpp"
#include "core/store/settings_row.hpp"
#include "lifecycle_test_support.hpp"

namespace ondrel::commands {
namespace {

using connections::GateState;
using testing::LifecycleApp;
using testing::ScratchFolder;

constexpr const char* kOverrunLine = "Ondrel's exit steps did not all finish in 3.5s\n";

void approve_quit(LifecycleApp& app) {
  auto permit = runtime::testing::block_on(app.runtime, [&app]() { return app.connections->shutdown_gate().prepare_quit(true); });
  ASSERT_TRUE(permit.has_value());
  permit->approve_quit();
}

std::uintmax_t wal_size(const std::filesystem::path& store_path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(store_path.string() + "-wal", error);
  return error ? 0 : size;
}

// Writes a settings row so that the store's WAL holds pages.
void write_to_store(store::ProfileStoreState& profiles) {
  auto opened = profiles.store();
  ASSERT_TRUE(opened.has_value());
  SettingsDocument document;
  document.connectionsSafety.maxResultRows = 50000;
  ASSERT_TRUE(store::save_settings(**opened, document).has_value());
}

asio::awaitable<void> wait_a_minute(const CommandContext&) {
  asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::minutes(1));
  co_await timer.async_wait(asio::use_awaitable);
}

TEST(ExitRequested, IsHeldBackUntilTheQuitIsApproved) {
  {
    LifecycleApp app;
    EXPECT_TRUE(handle_exit_requested(app.context));
    const auto events = app.shell.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "request-application-quit");
    EXPECT_TRUE(events[0].payload.is_null());
  }
  {
    LifecycleApp app;
    auto permit = runtime::testing::block_on(app.runtime, [&app]() { return app.connections->shutdown_gate().prepare_quit(false); });
    ASSERT_TRUE(permit.has_value());
    ASSERT_EQ(app.connections->shutdown_gate().state(), GateState::closing);
    EXPECT_TRUE(handle_exit_requested(app.context));  // closing is not approved yet
    EXPECT_EQ(app.shell.events().size(), 1u);
  }
  {
    LifecycleApp app;
    approve_quit(app);
    EXPECT_FALSE(handle_exit_requested(app.context));
    EXPECT_TRUE(app.shell.events().empty());
  }
  {
    LifecycleApp app(false);  // no gate that could ever approve it
    EXPECT_FALSE(handle_exit_requested(app.context));
    EXPECT_TRUE(app.shell.events().empty());
  }
}

TEST(ExitSteps, AnOverrunningStepIsAbandonedAndTheStoreIsStillCheckpointed) {
  ScratchFolder folder;
  LifecycleApp app;
  auto profiles = testing::open_store(app, folder.path());
  write_to_store(*profiles);
  const auto store_path = folder.path() / "com.ondrel.app" / "ondrel-metadata.sqlite3";
  ASSERT_GT(wal_size(store_path), 0u);

  auto steps = default_exit_steps();
  std::atomic<bool> quick_ran = false;
  steps.push_back(wait_a_minute);
  steps.push_back([&quick_ran](const CommandContext&) -> asio::awaitable<void> {
    quick_ran = true;
    co_return;
  });
  ::testing::internal::CaptureStderr();
  run_exit_steps(app.context, std::move(steps));
  const std::string err = ::testing::internal::GetCapturedStderr();

  EXPECT_NE(err.find(kOverrunLine), std::string::npos) << err;
  EXPECT_TRUE(quick_ran);
  EXPECT_EQ(wal_size(store_path), 0u);  // checkpointed with TRUNCATE
  // The checkpointed row is in the main file.
  auto reread = profiles->store();
  ASSERT_TRUE(reread.has_value());
  auto settings = store::load_settings(**reread);
  ASSERT_TRUE(settings.has_value());
  EXPECT_EQ(settings->connectionsSafety.maxResultRows, 50000u);
}

TEST(ExitSteps, StepsRunTogetherAndFinishingInTimeWritesNothing) {
  ScratchFolder folder;
  LifecycleApp app;
  auto profiles = testing::open_store(app, folder.path());
  write_to_store(*profiles);

  // Each step waits for the other to have started: run one after the other they could not finish.
  auto started = std::make_shared<std::atomic<int>>(0);
  auto meet = [started](const CommandContext&) -> asio::awaitable<void> {
    ++*started;
    asio::steady_timer timer(co_await asio::this_coro::executor);
    while (started->load() < 2) {
      timer.expires_after(std::chrono::milliseconds(1));
      co_await timer.async_wait(asio::use_awaitable);
    }
  };
  ::testing::internal::CaptureStderr();
  run_exit_steps(app.context, {meet, meet});
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "");
  EXPECT_EQ(started->load(), 2);
  EXPECT_EQ(wal_size(folder.path() / "com.ondrel.app" / "ondrel-metadata.sqlite3"), 0u);
}

TEST(ExitSteps, WaitForTheLastWorkspaceSaveBeforeTheCheckpoint) {
  ScratchFolder folder;
  LifecycleApp app;
  auto profiles = testing::open_store(app, folder.path());

  // A tab-state save that is still running when the exit begins.
  std::promise<void> let_go;
  auto gate = let_go.get_future().share();
  std::atomic<bool> saved = false;
  app.runtime.spawn([&, gate]() -> asio::awaitable<void> {
    auto body = [&, gate](std::uint64_t) {
      gate.wait();
      write_to_store(*profiles);
      saved = true;
    };
    co_await runtime::run_workspace_save(std::move(body));
  });
  ASSERT_TRUE(runtime::testing::eventually([] { return runtime::workspace_saves_in_flight() > 0; }));

  ::testing::internal::CaptureStderr();
  auto exit = std::async(std::launch::async, [&app] { run_exit_steps(app.context); });
  EXPECT_EQ(exit.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  let_go.set_value();
  exit.get();
  const std::string err = ::testing::internal::GetCapturedStderr();

  EXPECT_TRUE(saved);
  EXPECT_EQ(err, "");
  EXPECT_EQ(wal_size(folder.path() / "com.ondrel.app" / "ondrel-metadata.sqlite3"), 0u);
}

TEST(ExitSteps, AStoreStillOpeningOrMissingIsNotWaitedFor) {
  LifecycleApp app;
  auto [profiles, publisher] = store::ProfileStoreState::create();
  app.shell.states().manage(profiles);
  // Unpublished: the checkpoint must not wait for it, and no step may hang on it.
  auto exit = std::async(std::launch::async, [&app] { run_exit_steps(app.context); });
  ASSERT_EQ(exit.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  exit.get();

  LifecycleApp bare(false);
  run_exit_steps(bare.context);  // no store registered at all
}

}  // namespace
}  // namespace ondrel::commands
