#pragma once
// Deadlines for asynchronous work on the runtime: racing an awaitable against a Deadline, and
// database deadlines scaled by the settings' timeout multiplier.

#include <type_traits>
#include <variant>

#include <asio/awaitable.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "base/expected.hpp"
#include "base/limits.hpp"

namespace ondrel::runtime {

// The settings' timeout multiplier as it applies: 0 means 1, and the value is kept to 1..4.
int effective_timeout_multiplier(int multiplier) noexcept;

// The deadline of a database call: `base` times the effective multiplier, from now.
Deadline command_deadline(Clock::duration base, int multiplier) noexcept;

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
