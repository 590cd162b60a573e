#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/limits.hpp"

namespace ondrel {
namespace {

using namespace std::chrono_literals;

TEST(Deadline, NeverAfterOverflowAndEarliest) {
  EXPECT_TRUE(Deadline::never().is_never());
  EXPECT_EQ(Deadline::never().instant(), Clock::time_point::max());
  EXPECT_EQ(Deadline::never().remaining(), Clock::duration::max());
  EXPECT_TRUE(Deadline::after(Clock::duration::max()).is_never());
  EXPECT_TRUE(Deadline::at(Clock::time_point::max()).is_never());

  const auto soon = Deadline::after(1s);
  const auto later = Deadline::after(1h);
  EXPECT_FALSE(soon.expired());
  EXPECT_EQ(Deadline::earliest(soon, later), soon);
  EXPECT_EQ(Deadline::earliest(later, soon), soon);
  EXPECT_EQ(Deadline::earliest(Deadline::never(), soon), soon);
  EXPECT_EQ(Deadline::earliest(soon, Deadline::never()), soon);

  const auto past = Deadline::after(-1s);
  EXPECT_TRUE(past.expired());
  EXPECT_EQ(past.remaining(), Clock::duration::zero());
}

TEST(Limits, NarrowedKeepsTheTokenAndTheEarlierDeadline) {
  CancelToken token;
  const auto outer = Limits::within(10ms, token);
  EXPECT_EQ(outer.narrowed(1h).deadline, outer.deadline);
  EXPECT_TRUE(outer.narrowed(1h).cancel == token);
  const auto open = Limits{};
  EXPECT_FALSE(open.narrowed(1s).deadline.is_never());
}

TEST(CancelToken, CallbacksRunOnceAndWithdrawnOnesNever) {
  CancelToken token;
  int first = 0, withdrawn = 0;
  const auto kept = token.subscribe([&] { ++first; });
  const auto gone = token.subscribe([&] { ++withdrawn; });
  EXPECT_NE(kept, 0u);
  EXPECT_TRUE(token.unsubscribe(gone));
  EXPECT_FALSE(token.unsubscribe(gone));
  token.cancel();
  token.cancel();
  EXPECT_TRUE(token.is_cancelled());
  EXPECT_EQ(first, 1);
  EXPECT_EQ(withdrawn, 0);
  EXPECT_FALSE(token.unsubscribe(kept));  // it has run

  int late = 0;
  EXPECT_EQ(token.subscribe([&] { ++late; }), 0u);  // runs at once
  EXPECT_EQ(late, 1);
}

TEST(CancelToken, ChildrenFollowTheirParentNotTheOtherWay) {
  CancelToken parent;
  const auto child = parent.child();
  const auto grandchild = child.child();
  child.cancel();
  EXPECT_FALSE(parent.is_cancelled());
  EXPECT_TRUE(grandchild.is_cancelled());

  const auto sibling = parent.child();
  parent.cancel();
  EXPECT_TRUE(sibling.is_cancelled());
  EXPECT_TRUE(parent.child().is_cancelled());  // a child of a cancelled token starts cancelled
}

TEST(CancelToken, ConcurrentCancelAndSubscribeRunEveryCallbackExactlyOnce) {
  for (int round = 0; round < 50; ++round) {
    CancelToken token;
    std::atomic<int> runs{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < 100; ++i) token.subscribe([&] { runs.fetch_add(1); });
      });
    }
    threads.emplace_back([&] { token.cancel(); });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(runs.load(), 400);
  }
}

}  // namespace
}  // namespace ondrel
