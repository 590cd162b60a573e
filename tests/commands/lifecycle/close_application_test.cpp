// close_application through the dispatcher of the headless shell: the gate decides, the window
// state is saved, the quit is approved and the exit asked for; refusals change nothing.

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "commands/lifecycle/exit_steps.hpp"
#include "core/runtime/task_helpers.hpp"
#include "lifecycle_test_support.hpp"

namespace ondrel::commands {
namespace {

using connections::GateState;
using testing::LifecycleApp;

Json app_error(const char* message) {
  return Json{{"code", "sql_transaction_invalid_state"}, {"message", message}};
}

void expect_nothing_done(LifecycleApp& app, GateState state) {
  EXPECT_TRUE(app.shell.exit_requests().empty());
  EXPECT_EQ(app.shell.window_state_saves(), 0);
  EXPECT_EQ(app.connections->shutdown_gate().state(), state);
}

TEST(CloseApplication, SavesTheWindowApprovesTheQuitAndAsksToExit) {
  LifecycleApp app;
  const auto answer = app.shell.call("close_application", Json::object());
  ASSERT_TRUE(answer.resolved) << answer.value.dump();
  EXPECT_TRUE(answer.value.is_null());
  EXPECT_EQ(app.shell.exit_requests(), std::vector<int>{0});
  EXPECT_EQ(app.shell.window_state_saves(), 1);
  EXPECT_EQ(app.connections->shutdown_gate().state(), GateState::quit_approved);
  // The shell's exit request that follows is let through, and new SQL work is refused.
  EXPECT_FALSE(handle_exit_requested(app.context));
  auto work = runtime::testing::block_on(app.runtime, [&app]() { return app.connections->shutdown_gate().begin_sql_work({"p"}, false); });
  EXPECT_FALSE(work.has_value());

  // A second close after the approved quit goes through again.
  const auto again = app.shell.call("close_application", Json::object());
  EXPECT_TRUE(again.resolved);
  EXPECT_EQ(app.shell.exit_requests(), (std::vector<int>{0, 0}));
  EXPECT_EQ(app.connections->shutdown_gate().state(), GateState::quit_approved);
}

TEST(CloseApplication, WaitsForRunningSqlWork) {
  LifecycleApp app;
  auto running = runtime::testing::block_on(app.runtime, [&app]() { return app.connections->shutdown_gate().enter({"p"}, false); });
  ASSERT_TRUE(running.has_value());
  auto answer = app.shell.call_async("close_application", Json::object());
  EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  expect_nothing_done(app, GateState::open);
  running.reset();
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_TRUE(answer.get().resolved);
  EXPECT_EQ(app.shell.exit_requests(), std::vector<int>{0});
}

TEST(CloseApplication, RefusalsAreAnsweredAsTheGatesErrorAndChangeNothing) {
  {
    // Running queries refuse the quit.
    LifecycleApp app;
    app.connections->shutdown_gate().add_quit_check([]() -> asio::awaitable<Expected<void, AppError>> {
      co_return Unexpected(AppError::with_constant(ErrorCode::sql_transaction_invalid_state,
                                                   connections::kSqlQueriesRunningMessage));
    });
    const auto answer = app.shell.call("close_application", Json::object());
    EXPECT_FALSE(answer.resolved);
    EXPECT_EQ(answer.value, app_error(connections::kSqlQueriesRunningMessage));
    expect_nothing_done(app, GateState::open);
    EXPECT_TRUE(handle_exit_requested(app.context));  // the window stays; the page is asked again
  }
  {
    // An update installation is being prepared: the gate is closing.
    LifecycleApp app;
    auto installing = runtime::testing::block_on(app.runtime, [&app]() { return app.connections->shutdown_gate().prepare_quit(false); });
    ASSERT_TRUE(installing.has_value());
    const auto answer = app.shell.call("close_application", Json::object());
    EXPECT_FALSE(answer.resolved);
    EXPECT_EQ(answer.value, app_error(connections::kGateClosingMessage));
    expect_nothing_done(app, GateState::closing);
  }
}

TEST(CloseApplication, WithoutAConnectionManagerIsRejected) {
  LifecycleApp app(false);
  const auto answer = app.shell.call("close_application", Json::object());
  EXPECT_FALSE(answer.resolved);
  EXPECT_EQ(answer.value, Json("state not managed for field `connections` on command `close_application`"));
  EXPECT_TRUE(app.shell.exit_requests().empty());
}

}  // namespace
}  // namespace ondrel::commands
