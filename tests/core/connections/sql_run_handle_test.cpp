// The run handle: forward-only run states, cancellation, the batch window, the row count and the
// client-side statement timeout.

#include <asio/experimental/awaitable_operators.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "manager_test_support.hpp"

namespace ondrel::connections::testing {
namespace {

class RunHandles : public ManagerTest {
 protected:
  std::shared_ptr<SqlRunHandle> handle(RunState initial = RunState::created) {
    auto session = EditorSession(std::make_shared<DuckdbEditorSession>(DuckdbEditorSession{"s1", "p1"}));
    return std::make_shared<SqlRunHandle>("s1", session, 3, initial);
  }
};

TEST_F(RunHandles, StatesOnlyMoveForward) {
  struct Case {
    RunState from;
    RunState to;
    bool stored;
  };
  const Case cases[] = {
      {RunState::created, RunState::running, true},           {RunState::created, RunState::completed, true},
      {RunState::created, RunState::created, false},          {RunState::running, RunState::running, false},
      {RunState::running, RunState::cancel_requested, true},  {RunState::cancel_requested, RunState::running, false},
      {RunState::cancel_requested, RunState::failed, true},   {RunState::cancel_requested, RunState::cancel_requested, false},
      {RunState::completed, RunState::failed, false},         {RunState::completed, RunState::cancel_requested, false},
      {RunState::cancelled, RunState::completed, false},      {RunState::failed, RunState::cancelled, false},
  };
  for (const auto& c : cases) {
    auto h = handle(c.from);
    const bool stored = run([&]() { return h->advance_state(c.to); });
    EXPECT_EQ(stored, c.stored) << int(c.from) << " -> " << int(c.to);
    EXPECT_EQ(run([&]() { return h->run_state(); }), c.stored ? c.to : c.from);
  }
}

TEST_F(RunHandles, OnlyTheFirstCancelRequestCountsAndAnEndedRunStaysEnded) {
  auto running = handle(RunState::running);
  EXPECT_TRUE(run([&]() { return running->request_cancel(); }));
  EXPECT_TRUE(running->cancel_token().is_cancelled());
  EXPECT_FALSE(run([&]() { return running->request_cancel(); }));

  auto ended = handle(RunState::completed);
  EXPECT_FALSE(run([&]() { return ended->request_cancel(); }));
  EXPECT_FALSE(ended->cancel_token().is_cancelled());
  EXPECT_EQ(run([&]() { return ended->run_state(); }), RunState::completed);
}

TEST_F(RunHandles, CancelRacingCompletionEndsOneWayOnly) {
  // Many rounds of the job finishing while the page cancels, on different threads.
  for (int round = 0; round < 300; ++round) {
    auto h = handle(RunState::running);
    auto cancel = start([h]() { return h->request_cancel(); });
    auto finish = start([h]() -> asio::awaitable<bool> {
      const bool cancelled = h->cancel_token().is_cancelled();
      co_return co_await h->advance_state(cancelled ? RunState::cancelled : RunState::completed);
    });
    const bool cancel_changed = cancel.get();
    const bool finish_stored = finish.get();
    const auto final_state = run([&]() { return h->run_state(); });
    ASSERT_TRUE(run_has_ended(final_state));
    ASSERT_TRUE(finish_stored);
    // The token is cancelled exactly when the cancel request moved the state.
    ASSERT_EQ(h->cancel_token().is_cancelled(), cancel_changed);
    if (!cancel_changed) {
      ASSERT_EQ(final_state, RunState::completed);
    }
  }
}

TEST_F(RunHandles, ARepeatedAcknowledgementGivesOnePermitBack) {
  auto h = handle();
  auto permit = h->batch_window().try_acquire(3);
  ASSERT_TRUE(permit.has_value());
  permit->forget();
  run([&]() { return h->note_batch_sent(7); });
  EXPECT_TRUE(run([&]() { return h->acknowledge_batch(7); }));
  EXPECT_FALSE(run([&]() { return h->acknowledge_batch(7); }));
  EXPECT_FALSE(run([&]() { return h->acknowledge_batch(8); }));
  EXPECT_EQ(h->batch_window().available_permits(), 1u);
}

TEST_F(RunHandles, RowsAreCountedUpToTheLimit) {
  auto h = handle();
  int counted = 0;
  for (int i = 0; i < 10; ++i) counted += h->count_row(4) ? 1 : 0;
  EXPECT_EQ(counted, 4);
  EXPECT_EQ(h->rows_counted(), 4u);
}

TEST_F(RunHandles, TimeoutMessageUsesTheShortestNumber) {
  struct Case {
    std::optional<std::chrono::nanoseconds> timeout;
    const char* number;
  };
  const Case cases[] = {
      {std::chrono::seconds(30), "30"},
      {std::chrono::milliseconds(1500), "1.5"},
      {std::chrono::milliseconds(250), "0.25"},
      {std::nullopt, "0"},
  };
  for (const auto& c : cases) {
    auto h = handle();
    if (c.timeout) h->set_statement_timeout(*c.timeout);
    EXPECT_EQ(statement_timeout_message(*h),
              std::string("The statement ran longer than the ") + c.number + "-second statement timeout and was stopped.");
  }
}

TEST_F(RunHandles, ATimedOutRunStaysTimedOut) {
  auto none = handle();
  statement_timeout_deadline(*none, true);
  EXPECT_FALSE(statement_deadline_passed(*none));

  auto h = handle();
  h->set_statement_timeout(std::chrono::nanoseconds(0));
  statement_timeout_deadline(*h, true);
  EXPECT_TRUE(statement_deadline_passed(*h));
  h->set_statement_timeout(std::chrono::hours(1));
  statement_timeout_deadline(*h, true);
  EXPECT_TRUE(statement_deadline_passed(*h));
  // A timeout too long to add to now saturates instead of wrapping into the past.
  auto forever = handle();
  forever->set_statement_timeout(std::chrono::nanoseconds::max());
  statement_timeout_deadline(*forever, true);
  EXPECT_FALSE(statement_deadline_passed(*forever));
}

TEST_F(RunHandles, TheDeadlineWaitSeesADeadlineArmedAfterItBegan) {
  auto h = handle();
  h->set_statement_timeout(std::chrono::milliseconds(100));
  auto waited = start([h]() -> asio::awaitable<bool> {
    co_await wait_for_statement_deadline(h);
    co_return true;
  });
  // Nothing armed yet: the wait keeps looking.
  EXPECT_EQ(waited.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  statement_timeout_deadline(*h, true);
  ASSERT_EQ(waited.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_TRUE(statement_deadline_passed(*h));
}

TEST_F(RunHandles, WithoutATimeoutTheDeadlineWaitNeverCompletes) {
  auto h = handle();
  statement_timeout_deadline(*h, true);
  auto winner = run([h]() -> asio::awaitable<std::size_t> {
    using namespace asio::experimental::awaitable_operators;
    asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::milliseconds(400));
    auto wait = wait_for_statement_deadline(h);
    auto expiry = timer.async_wait(asio::use_awaitable);
    auto first = co_await (std::move(wait) || std::move(expiry));
    co_return first.index();
  });
  EXPECT_EQ(winner, 1u);
  EXPECT_FALSE(statement_deadline_passed(*h));
}

}  // namespace
}  // namespace ondrel::connections::testing
