#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include <asio/error.hpp>
#include <asio/system_error.hpp>

#include "core/runtime/deadline.hpp"
#include "core/runtime/until_cancelled.hpp"
#include "core/runtime/oneshot.hpp"
#include "core/runtime/task_helpers.hpp"
#include "core/runtime/watch.hpp"

namespace ondrel::runtime {
namespace {

using testing::block_on;
using testing::eventually;

TEST(OneShot, ValueSentFromAnotherThreadReachesTheWaitingTask) {
  Runtime runtime(RuntimeOptions{.worker_threads = 2});
  auto [sender, receiver] = make_oneshot<std::string>();
  std::thread producer([sender = std::move(sender)]() mutable {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(sender.send("ready"));
  });
  auto received = block_on(runtime, [&] { return receiver.receive(); });
  producer.join();
  ASSERT_TRUE(received);
  EXPECT_EQ(*received, "ready");
}

TEST(OneShot, DroppedSenderClosesAndDroppedReceiverRefusesTheValue) {
  Runtime runtime(RuntimeOptions{.worker_threads = 2});
  {
    auto [sender, receiver] = make_oneshot<int>();
    std::thread([s = std::move(sender)] {}).join();
    EXPECT_FALSE(block_on(runtime, [&] { return receiver.receive(); }).has_value());
  }
  {
    auto [sender, receiver] = make_oneshot<int>();
    { auto gone = std::move(receiver); }
    EXPECT_TRUE(sender.receiver_gone());
    EXPECT_FALSE(sender.send(1));
  }
  {
    auto [sender, receiver] = make_oneshot<int>();
    EXPECT_FALSE(receiver.try_receive().has_value());
    sender.send(7);
    auto ready = receiver.try_receive();
    ASSERT_TRUE(ready && *ready);
    EXPECT_EQ(**ready, 7);
  }
}

TEST(OneShot, CancelledReceiverUnwinds) {
  Runtime runtime(RuntimeOptions{.worker_threads = 2});
  auto [sender, receiver] = make_oneshot<int>();
  std::atomic<bool> aborted = false;
  auto task = runtime.spawn_cancellable([&]() -> asio::awaitable<void> {
    try {
      (void)co_await receiver.receive();
    } catch (const asio::system_error& error) {
      aborted = error.code() == asio::error::operation_aborted;
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  task.cancel();
  ASSERT_TRUE(eventually([&] { return aborted.load(); }));
}

TEST(Watch, ReceiversSeeTheLatestValueAndClose) {
  Runtime runtime(RuntimeOptions{.worker_threads = 2});
  auto [sender, receiver] = make_watch<int>(0);
  auto second = sender.subscribe();
  EXPECT_FALSE(second.has_changed());
  sender.send(1);
  sender.send(2);
  EXPECT_TRUE(second.has_changed());
  // Intermediate values may be skipped; the latest is what a waiter sees.
  EXPECT_TRUE(block_on(runtime, [&] { return second.changed(); }).has_value());
  EXPECT_EQ(second.borrow(), 2);
  EXPECT_FALSE(second.has_changed());

  std::atomic<int> seen = -1;
  std::atomic<bool> caught_up = false;
  runtime.spawn([&, r = std::move(receiver)]() mutable -> asio::awaitable<void> {
    r.borrow_and_update();
    caught_up = true;
    auto changed = co_await r.changed();
    if (changed) seen = r.borrow();
  });
  // Sent only once the receiver has seen 2, so the wait has something new to see.
  ASSERT_TRUE(eventually([&] { return caught_up.load(); }));
  sender.send(3);
  ASSERT_TRUE(eventually([&] { return seen == 3; }));

  EXPECT_EQ(second.borrow_and_update(), 3);
  { auto gone = std::move(sender); }
  EXPECT_FALSE(block_on(runtime, [&] { return second.changed(); }).has_value()) << "closed once the sender is gone";
}

TEST(UntilCancelled, WakesWaitersAndCancelsChildrenOnly) {
  Runtime runtime(RuntimeOptions{.worker_threads = 2});
  CancelToken parent;
  auto child = parent.child();
  auto grandchild = child.child();
  std::atomic<int> woken = 0;
  for (auto* token : {&parent, &child, &grandchild}) {
    runtime.spawn([&woken, token]() -> asio::awaitable<void> {
      co_await until_cancelled(*token);
      ++woken;
    });
  }
  CancelToken other = parent.child();
  other.cancel();
  EXPECT_FALSE(parent.is_cancelled()) << "a child never cancels its parent";
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(woken, 0);
  parent.cancel();
  parent.cancel();
  ASSERT_TRUE(eventually([&] { return woken == 3; }));
  EXPECT_TRUE(grandchild.is_cancelled());
  EXPECT_TRUE(parent.child().is_cancelled()) << "a child of a cancelled token starts cancelled";
  block_on(runtime, [&] { return until_cancelled(child); });
}

TEST(Deadline, CommandDeadlineScalesWithTheMultiplier) {
  struct Case {
    int multiplier;
    int factor;
  };
  for (const auto& c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{4, 4}, Case{9, 4}, Case{-3, 1}}) {
    EXPECT_EQ(effective_timeout_multiplier(c.multiplier), c.factor) << c.multiplier;
    const auto before = Clock::now();
    const auto deadline = command_deadline(std::chrono::seconds(15), c.multiplier);
    const auto after = Clock::now();
    EXPECT_GE(deadline.instant(), before + std::chrono::seconds(15 * c.factor));
    EXPECT_LE(deadline.instant(), after + std::chrono::seconds(15 * c.factor));
  }
  EXPECT_TRUE(Deadline::after(Clock::duration::max()).is_never());
  EXPECT_TRUE(Deadline::after(-std::chrono::seconds(1)).expired());
  EXPECT_EQ(Deadline::never().remaining(), Clock::duration::max());
}

TEST(Deadline, WithDeadlineAnswersTimedOutAndCancelsTheLoser) {
  Runtime runtime(RuntimeOptions{.worker_threads = 2});
  CancelToken never_cancelled;
  auto late = block_on(runtime, [&]() -> asio::awaitable<Expected<void, TimedOut>> {
    co_return co_await with_deadline(Deadline::after(std::chrono::milliseconds(20)), until_cancelled(never_cancelled));
  });
  EXPECT_FALSE(late.has_value());

  CancelToken cancelled;
  cancelled.cancel();
  auto in_time = block_on(runtime, [&]() -> asio::awaitable<Expected<void, TimedOut>> {
    co_return co_await with_deadline(Deadline::after(std::chrono::seconds(30)), until_cancelled(cancelled));
  });
  EXPECT_TRUE(in_time.has_value());

  auto value = block_on(runtime, []() -> asio::awaitable<Expected<int, TimedOut>> {
    co_return co_await with_deadline(Deadline::never(), []() -> asio::awaitable<int> { co_return 5; }());
  });
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, 5);
}

}  // namespace
}  // namespace ondrel::runtime
