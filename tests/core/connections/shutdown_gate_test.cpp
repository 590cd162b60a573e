// The shutdown gate with real tasks on a real runtime: key order, exclusive and shared holds,
// quit preparation waiting for running work, refusals that leave the gate as it was, and the
// states a released quit permit leaves behind.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "core/connections/connection_manager.hpp"
#include "core/connections/shutdown_gate.hpp"
#include "core/runtime/task_helpers.hpp"

namespace ondrel::connections {
namespace {

using runtime::Runtime;
using runtime::RuntimeOptions;
using runtime::testing::block_on;

constexpr auto kSettle = std::chrono::milliseconds(100);
constexpr auto kHang = std::chrono::seconds(20);

std::optional<SqlWorkPermit> enter(Runtime& rt, ShutdownGate& gate, std::vector<std::string> keys, bool exclusive) {
  return block_on(rt, [&gate, keys, exclusive]() { return gate.enter(keys, exclusive); });
}

Expected<QuitPermit, AppError> prepare(Runtime& rt, ShutdownGate& gate, bool allow_approved) {
  return block_on(rt, [&gate, allow_approved]() { return gate.prepare_quit(allow_approved); });
}

template <class F>
auto start(Runtime& rt, F make) {
  return runtime::testing::start_task(rt, std::move(make));
}

template <class T>
bool still_waiting(std::future<T>& future) {
  return future.wait_for(kSettle) == std::future_status::timeout;
}

template <class T>
bool finishes(std::future<T>& future) {
  return future.wait_for(kHang) == std::future_status::ready;
}

void approve_quit(Runtime& rt, ShutdownGate& gate) {
  auto permit = prepare(rt, gate, true);
  ASSERT_TRUE(permit.has_value());
  permit->approve_quit();
}

TEST(ShutdownGate, KeysAreTakenOnceEachInAscendingOrder) {
  Runtime rt(RuntimeOptions{.worker_threads = 2});
  ShutdownGate gate;
  auto permit = enter(rt, gate, {"b", "a", "b"}, true);
  ASSERT_TRUE(permit.has_value());
  EXPECT_EQ(permit->keys(), (std::vector<std::string>{"a", "b"}));

  // Both keys are held exclusively: work on either waits, work on another key does not.
  auto on_a = start(rt, [&gate]() { return gate.enter({"a"}, false); });
  auto on_b = start(rt, [&gate]() { return gate.enter({"b"}, true); });
  EXPECT_TRUE(enter(rt, gate, {"c"}, true).has_value());
  EXPECT_TRUE(still_waiting(on_a));
  EXPECT_TRUE(still_waiting(on_b));
  permit.reset();
  ASSERT_TRUE(finishes(on_a));
  ASSERT_TRUE(finishes(on_b));
  EXPECT_TRUE(on_a.get().has_value());
  EXPECT_TRUE(on_b.get().has_value());
}

TEST(ShutdownGate, SharedHoldsRunTogetherAndAnExclusiveOneWaitsForAll) {
  Runtime rt(RuntimeOptions{.worker_threads = 2});
  ShutdownGate gate;
  auto first = enter(rt, gate, {"p"}, false);
  auto second = enter(rt, gate, {"p"}, false);
  ASSERT_TRUE(first && second);
  auto writer = start(rt, [&gate]() { return gate.enter({"p"}, true); });
  EXPECT_TRUE(still_waiting(writer));
  first.reset();
  EXPECT_TRUE(still_waiting(writer));
  second.reset();
  ASSERT_TRUE(finishes(writer));
  EXPECT_TRUE(writer.get().has_value());
}

TEST(ShutdownGate, CrosswiseKeyListsNeverDeadlock) {
  Runtime rt(RuntimeOptions{.worker_threads = 4});
  ShutdownGate gate;
  std::vector<std::future<bool>> done;
  for (int i = 0; i < 200; ++i) {
    std::vector<std::string> keys{"x", "y"};
    if (i % 2 == 1) std::swap(keys[0], keys[1]);
    done.push_back(start(rt, [&gate, keys]() -> asio::awaitable<bool> {
      auto permit = co_await gate.enter(keys, true);
      co_return permit.has_value();
    }));
  }
  for (auto& one : done) {
    ASSERT_TRUE(finishes(one));
    EXPECT_TRUE(one.get());
  }
}

TEST(ShutdownGate, ADroppedWaiterReleasesWhatItHadTaken) {
  // One worker runs the tasks in the order started: the waiter has taken "j" and parked on "k"
  // before the second task asks for "j".
  Runtime rt(RuntimeOptions{.worker_threads = 1});
  ShutdownGate gate;
  auto holder = enter(rt, gate, {"k"}, true);
  ASSERT_TRUE(holder.has_value());
  // The waiter gets the gate and "j", then waits for "k"; cancelling it must give both back.
  const std::vector<std::string> keys{"j", "k"};
  auto waiter = rt.spawn_cancellable([&gate, keys]() -> asio::awaitable<void> { auto permit = co_await gate.enter(keys, true); });
  auto on_j = start(rt, [&gate]() { return gate.enter({"j"}, true); });
  EXPECT_TRUE(still_waiting(on_j));
  waiter.cancel();
  ASSERT_TRUE(finishes(on_j));
  auto j = on_j.get();
  ASSERT_TRUE(j.has_value());
  j.reset();
  holder.reset();
  // No shared hold of the gate is left behind: the quit preparation gets the gate at once.
  auto quit = start(rt, [&gate]() { return gate.prepare_quit(false); });
  ASSERT_TRUE(finishes(quit));
  EXPECT_TRUE(quit.get().has_value());
}

TEST(ShutdownGate, QuitPreparationWaitsForRunningWorkAndThenRefusesNewWork) {
  Runtime rt(RuntimeOptions{.worker_threads = 2});
  ShutdownGate gate;
  auto running = enter(rt, gate, {"p"}, false);
  ASSERT_TRUE(running.has_value());
  auto quit = start(rt, [&gate]() { return gate.prepare_quit(true); });
  EXPECT_TRUE(still_waiting(quit));
  EXPECT_EQ(gate.state(), GateState::open);
  // Asked for while the preparation waits: queued behind it, then refused.
  auto late = start(rt, [&gate]() { return gate.begin_sql_work({"q"}, false); });
  EXPECT_TRUE(still_waiting(late));

  running.reset();
  ASSERT_TRUE(finishes(quit));
  auto permit = quit.get();
  ASSERT_TRUE(permit.has_value());
  EXPECT_EQ(gate.state(), GateState::closing);
  EXPECT_EQ(permit->remembered_state(), GateState::open);
  permit->approve_quit();
  permit->release();

  ASSERT_TRUE(finishes(late));
  auto refused = late.get();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code(), ErrorCode::sql_transaction_invalid_state);
  EXPECT_EQ(refused.error().message(), kGateClosingMessage);
  // Once closed, entering answers nothing at once.
  EXPECT_FALSE(enter(rt, gate, {"q"}, false).has_value());
}

TEST(ShutdownGate, ARefusingQuitCheckLeavesTheGateOpen) {
  Runtime rt(RuntimeOptions{.worker_threads = 2});
  ShutdownGate gate;
  bool queries_running = true;
  gate.add_quit_check([&queries_running]() -> asio::awaitable<Expected<void, AppError>> {
    if (queries_running) {
      co_return Unexpected(AppError::with_constant(ErrorCode::sql_transaction_invalid_state, kSqlQueriesRunningMessage));
    }
    co_return Expected<void, AppError>();
  });
  auto refused = prepare(rt, gate, true);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), kSqlQueriesRunningMessage);
  EXPECT_EQ(gate.state(), GateState::open);
  // The exclusive hold was given back: SQL work goes on.
  EXPECT_TRUE(enter(rt, gate, {"p"}, true).has_value());

  queries_running = false;
  auto permit = prepare(rt, gate, true);
  ASSERT_TRUE(permit.has_value());
  EXPECT_EQ(gate.state(), GateState::closing);
}

TEST(ShutdownGate, QuitPreparationByStateAndApproval) {
  struct Case {
    const char* name;
    GateState state;
    bool allow_approved;
    bool granted;
  };
  const Case cases[] = {
      {"open, close", GateState::open, true, true},
      {"open, install", GateState::open, false, true},
      {"closing, close", GateState::closing, true, false},
      {"closing, install", GateState::closing, false, false},
      {"approved, close", GateState::quit_approved, true, true},
      {"approved, install", GateState::quit_approved, false, false},
  };
  Runtime rt(RuntimeOptions{.worker_threads = 2});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShutdownGate gate;
    Expected<QuitPermit, AppError> held = Unexpected(AppError::of(ErrorCode::sql_transaction_invalid_state));
    if (c.state == GateState::closing) {
      held = prepare(rt, gate, false);
      ASSERT_TRUE(held.has_value());
    } else if (c.state == GateState::quit_approved) {
      approve_quit(rt, gate);
    }
    ASSERT_EQ(gate.state(), c.state);
    // A closing gate's lock is held by its preparation, so the refusal must come without waiting.
    auto answer = start(rt, [&gate, allow = c.allow_approved]() { return gate.prepare_quit(allow); });
    ASSERT_TRUE(finishes(answer));
    auto permit = answer.get();
    EXPECT_EQ(permit.has_value(), c.granted);
    if (!permit) {
      EXPECT_EQ(permit.error().code(), ErrorCode::sql_transaction_invalid_state);
      EXPECT_EQ(permit.error().message(), kGateClosingMessage);
      EXPECT_EQ(gate.state(), c.state);
    } else {
      EXPECT_EQ(gate.state(), GateState::closing);
      EXPECT_EQ(permit->remembered_state(), c.state);
      permit->release();
      EXPECT_EQ(gate.state(), c.state);  // put back as found
    }
  }
}

TEST(ShutdownGate, AReleasedPermitReopensOrStaysApproved) {
  Runtime rt(RuntimeOptions{.worker_threads = 2});
  {
    // An installation that failed: the permit goes without approval and SQL work resumes.
    ShutdownGate gate;
    auto permit = prepare(rt, gate, false);
    ASSERT_TRUE(permit.has_value());
    EXPECT_FALSE(enter(rt, gate, {"p"}, false).has_value());
    permit = Unexpected(AppError::of(ErrorCode::sql_transaction_invalid_state));  // drops the permit
    EXPECT_EQ(gate.state(), GateState::open);
    EXPECT_TRUE(enter(rt, gate, {"p"}, false).has_value());
  }
  {
    // A close: approved before release, and it stays approved.
    ShutdownGate gate;
    approve_quit(rt, gate);
    EXPECT_EQ(gate.state(), GateState::quit_approved);
    EXPECT_FALSE(enter(rt, gate, {"p"}, false).has_value());
    auto again = prepare(rt, gate, true);
    ASSERT_TRUE(again.has_value());
    again->approve_quit();
    again->release();
    EXPECT_EQ(gate.state(), GateState::quit_approved);
  }
}

TEST(ConnectionManager, SampleDatabasePathIsSetOnce) {
  ConnectionManager manager;
  EXPECT_FALSE(manager.sample_database_path().has_value());
  EXPECT_TRUE(manager.set_sample_database_path("/data/samples/ondrel-sample.db"));
  EXPECT_FALSE(manager.set_sample_database_path("/elsewhere.db"));
  EXPECT_EQ(manager.sample_database_path(), std::filesystem::path("/data/samples/ondrel-sample.db"));
  EXPECT_EQ(manager.shutdown_gate().state(), GateState::open);
}

}  // namespace
}  // namespace ondrel::connections
