#pragma once
// The store commands end to end: a real store in a temp data folder, the state objects registered
// as start-up registers them, and the headless shell dispatching the application's own table.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "../../core/store/store_test_support.hpp"
#include "commands/dispatch/headless_shell.hpp"
#include "core/runtime/runtime.hpp"
#include "core/store/profile_store_state.hpp"
#include "headless_commands.hpp"

namespace ondrel::commands::testing {

using store::testing::StoreFolder;

// The rejection the page receives for an AppError.
Json error_json(ErrorCode code);

class StoreCommands : public ::testing::Test {
 protected:
  StoreCommands();
  ~StoreCommands() override;

  // A start over the folder: the key is loaded and the store opened, but nothing is published.
  void start_unpublished();
  // start_unpublished, then the opening result is published.
  void start_and_publish();
  void publish();

  ShellAnswer call(std::string_view name, Json payload = Json::object()) { return shell_.call(name, std::move(payload)); }
  std::future<ShellAnswer> call_async(std::string_view name, Json payload = Json::object()) {
    return shell_.call_async(name, std::move(payload));
  }

  // The open store as the test's own handle (only while it opened).
  store::ProfileStore& store();
  std::string text(const std::string& sql);
  std::int64_t count(const std::string& sql);
  void exec(const std::string& sql);
  std::string workspace_id();

  StoreFolder folder_;
  runtime::Runtime runtime_{runtime::RuntimeOptions{.worker_threads = 2}};
  HeadlessShell shell_{runtime_};
  std::shared_ptr<store::ProfileStoreState> state_;
  std::optional<store::StoreOpenPublisher> publisher_;
  std::shared_ptr<store::SecureStorageManager> manager_;
  std::optional<store::StoreOpenResult> opened_;
};

using store::testing::damage_unread_page;

}  // namespace ondrel::commands::testing
