#pragma once
// A manager over fake engines on a real multi-threaded runtime, and the calls the tests make on it
// from the test thread.

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>

#include "core/connections/connection_manager.hpp"
#include "core/connections/editor_run_permit.hpp"
#include "core/runtime/runtime.hpp"
#include "core/runtime/task_helpers.hpp"
#include "fake_engines.hpp"

namespace ondrel::connections::testing {

class ManagerTest : public ::testing::Test {
 protected:
  template <class F>
  auto run(F make) {
    return runtime::testing::block_on(rt, std::move(make));
  }

  template <class F>
  auto start(F make) {
    return runtime::testing::start_task(rt, std::move(make));
  }

  // A task the test can drop part-way, as a closed page or a stopped command would; `finished`
  // becomes ready once it has unwound or ended.
  struct DroppableTask {
    runtime::TaskCanceller canceller;
    std::future<void> finished;
  };
  template <class F>
  DroppableTask start_droppable(F body) {
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    auto canceller = rt.spawn_cancellable([body = std::move(body), done]() mutable -> asio::awaitable<void> {
      struct Signal {
        std::shared_ptr<std::promise<void>> done;
        ~Signal() { done->set_value(); }
      } signal{done};
      co_await body();
    });
    return DroppableTask{std::move(canceller), std::move(finished)};
  }

  Expected<EditorSession, AppError> acquire(const profiles::SavedProfile& profile, const std::string& editor,
                                            bool consume = true) {
    return run([this, &profile, editor, consume]() {
      return manager->acquire_editor_session(profile, editor, profile.id, consume);
    });
  }

  std::size_t editors_opening() {
    return run([this]() { return manager->editors_opening(); });
  }

  std::uint64_t epoch(const std::string& profile_id) {
    return run([this, profile_id]() { return manager->profile_epoch(profile_id); });
  }

  void refresh(const std::string& profile_id) {
    run([this, profile_id]() { return manager->refresh_profile_sessions(profile_id); });
  }

  void prune(const std::string& profile_id) {
    run([this, profile_id]() { return manager->prune_closed_sessions(profile_id); });
  }

  runtime::Runtime rt{runtime::RuntimeOptions{4, {}}};
  std::shared_ptr<FakeConnector> connector = std::make_shared<FakeConnector>();
  std::shared_ptr<ConnectionManager> manager = std::make_shared<ConnectionManager>(fake_connectors(connector));
};

// A stored plan of the profile's editor, as far as the manager itself reads it.
inline SqlPlan sql_plan(std::string profile_id, std::string editor_id) {
  SqlPlan plan;
  plan.profile_id = std::move(profile_id);
  plan.editor_id = std::move(editor_id);
  return plan;
}

// The error's code name and message, for comparing against a table.
inline std::pair<std::string, std::string> code_and_message(const AppError& error) {
  return {std::string(error.code_name()), std::string(error.message())};
}

}  // namespace ondrel::connections::testing
