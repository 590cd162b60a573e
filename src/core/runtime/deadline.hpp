#pragma once
// Deadlines for asynchronous work. A deadline is an instant on the monotonic clock or "never"
// (when adding the limit to now would overflow). Database deadlines are scaled by the settings'
// timeout multiplier.

#include <chrono>
#include <type_traits>
#include <variant>

#include <asio/awaitable.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "base/expected.hpp"

namespace ondrel::runtime {

class Deadline {
 public:
  using Clock = std::chrono::steady_clock;

  static Deadline never() noexcept { return Deadline(); }
  static Deadline at(Clock::time_point instant) noexcept { return Deadline(instant); }
  // Now plus `limit`; never when that would overflow. A negative limit is already expired.
  static Deadline after(Clock::duration limit) noexcept;

  bool is_never() const noexcept { return never_; }
  Clock::time_point instant() const noexcept { return instant_; }
  bool expired() const noexcept { return !never_ && Clock::now() >= instant_; }
  // Zero once expired; Clock::duration::max() for never.
  Clock::duration remaining() const noexcept;

 private:
  Deadline() noexcept = default;
  explicit Deadline(Clock::time_point instant) noexcept : never_(false), instant_(instant) {}
  bool never_ = true;
  Clock::time_point instant_{};
};

// The settings' timeout multiplier as it applies: 0 means 1, and the value is kept to 1..4.
int effective_timeout_multiplier(int multiplier) noexcept;

// The deadline of a database call: `base` times the effective multiplier, from now.
Deadline command_deadline(Deadline::Clock::duration base, int multiplier) noexcept;

struct TimedOut {};

// Runs `operation` until it finishes or the deadline passes, whichever comes first; the loser is
// cancelled (a lock wait is withdrawn, a socket operation is aborted).
template <class T>
asio::awaitable<Expected<T, TimedOut>> with_deadline(Deadline deadline, asio::awaitable<T> operation) {
  using namespace asio::experimental::awaitable_operators;
  if (deadline.is_never()) {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(operation);
      co_return Expected<void, TimedOut>();
    } else {
      co_return co_await std::move(operation);
    }
  }
  asio::steady_timer timer(co_await asio::this_coro::executor, deadline.instant());
  auto outcome = co_await (std::move(operation) || timer.async_wait(asio::use_awaitable));
  if (outcome.index() == 1) co_return Unexpected(TimedOut{});
  if constexpr (std::is_void_v<T>) {
    co_return Expected<void, TimedOut>();
  } else {
    co_return std::move(std::get<0>(outcome));
  }
}

}  // namespace ondrel::runtime
