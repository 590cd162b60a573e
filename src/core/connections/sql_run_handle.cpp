#include "core/connections/sql_run_handle.hpp"

#include <algorithm>
#include <charconv>

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace ondrel::connections {

namespace {

constexpr auto kDeadlinePoll = std::chrono::milliseconds(200);

bool may_advance(RunState current, RunState next) noexcept {
  const auto from = static_cast<std::uint8_t>(current);
  const auto to = static_cast<std::uint8_t>(next);
  if (from >= 3) return false;
  if (from == 0) return to != 0;
  return to > from;
}

SqlRunHandle::InstantClock::time_point saturating_add(SqlRunHandle::InstantClock::time_point start,
                                                      std::chrono::nanoseconds span) {
  using TimePoint = SqlRunHandle::InstantClock::time_point;
  const auto room = TimePoint::max() - start;
  if (std::chrono::duration_cast<std::chrono::nanoseconds>(room) <= span) return TimePoint::max();
  return start + std::chrono::duration_cast<TimePoint::duration>(span);
}

}  // namespace

SqlRunHandle::SqlRunHandle(std::string session_id, EditorSession session, std::size_t batch_permits, RunState initial)
    : session_(std::move(session)), session_id_(std::move(session_id)), batch_window_(batch_permits) {
  auto state = run_state_.try_lock();
  **state = initial;
}

void SqlRunHandle::set_transaction_key(std::string editor_id, std::string generation) {
  transaction_key_.emplace(std::move(editor_id), std::move(generation));
}

asio::awaitable<RunState> SqlRunHandle::run_state() {
  auto state = co_await run_state_.lock();
  co_return *state;
}

asio::awaitable<bool> SqlRunHandle::advance_state(RunState next) {
  auto state = co_await run_state_.lock();
  if (!may_advance(*state, next)) co_return false;
  *state = next;
  co_return true;
}

asio::awaitable<bool> SqlRunHandle::request_cancel() {
  const bool changed = co_await advance_state(RunState::cancel_requested);
  // The token's callbacks run on this thread; the state's lock is already given back.
  if (changed) cancel_.cancel();
  co_return changed;
}

asio::awaitable<void> SqlRunHandle::note_batch_sent(std::uint64_t sequence) {
  auto pending = co_await pending_batches_.lock();
  pending->insert(sequence);
}

asio::awaitable<bool> SqlRunHandle::acknowledge_batch(std::uint64_t sequence) {
  auto pending = co_await pending_batches_.lock();
  if (pending->erase(sequence) == 0) co_return false;
  batch_window_.add_permits(1);
  co_return true;
}

asio::awaitable<void> SqlRunHandle::forget_batch(std::uint64_t sequence) {
  auto pending = co_await pending_batches_.lock();
  pending->erase(sequence);
}

bool SqlRunHandle::count_row(std::uint64_t limit) noexcept {
  auto counted = rows_counted_.load();
  while (counted < limit) {
    if (rows_counted_.compare_exchange_weak(counted, counted + 1)) return true;
  }
  return false;
}

std::optional<SqlRunHandle::InstantClock::time_point> SqlRunHandle::armed_deadline() const {
  std::lock_guard lock(deadline_mutex_);
  return deadline_;
}

void statement_timeout_deadline(SqlRunHandle& handle, bool arm) {
  std::optional<SqlRunHandle::InstantClock::time_point> deadline;
  if (arm && handle.statement_timeout_) {
    deadline = saturating_add(SqlRunHandle::InstantClock::now(), *handle.statement_timeout_);
  }
  std::lock_guard lock(handle.deadline_mutex_);
  handle.deadline_ = deadline;
}

bool statement_deadline_passed(SqlRunHandle& handle) {
  bool passed = false;
  {
    std::lock_guard lock(handle.deadline_mutex_);
    passed = handle.deadline_ && SqlRunHandle::InstantClock::now() >= *handle.deadline_;
  }
  if (passed) handle.timed_out_.store(true);
  return handle.timed_out_.load();
}

asio::awaitable<void> wait_for_statement_deadline(std::shared_ptr<SqlRunHandle> handle) {
  auto executor = co_await asio::this_coro::executor;
  asio::steady_timer timer(executor);
  if (!handle->statement_timeout_) {
    // Pending until the caller's race is decided elsewhere (the statement or a cancellation).
    timer.expires_at(asio::steady_timer::time_point::max());
    co_await timer.async_wait(asio::use_awaitable);
  }
  while (!statement_deadline_passed(*handle)) {
    auto wake = SqlRunHandle::InstantClock::now() + kDeadlinePoll;
    if (auto deadline = handle->armed_deadline()) wake = std::min(wake, *deadline);
    timer.expires_at(wake);
    co_await timer.async_wait(asio::use_awaitable);
  }
}

std::string statement_timeout_message(const SqlRunHandle& handle) {
  double seconds = 0.0;
  if (auto timeout = handle.statement_timeout()) {
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(*timeout);
    const auto nanos = (*timeout - whole).count();
    seconds = static_cast<double>(whole.count()) + static_cast<double>(nanos) / 1e9;
  }
  char number[64];
  auto written = std::to_chars(number, number + sizeof number, seconds);
  std::string text = "The statement ran longer than the ";
  text.append(number, written.ptr);
  text += "-second statement timeout and was stopped.";
  return text;
}

}  // namespace ondrel::connections
