#pragma once
// One stream operation under a deadline and a cancellation token: a timer set to the deadline
// races the operation, and the token's callback fires that timer at once. The loser of the race
// is cancelled. A stop is an I/O error: TimedOut "deadline" or Interrupted "cancelled"; the
// caller knows what the stop means for its connection and says so.

#include <memory>
#include <variant>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include "base/limits.hpp"
#include "quorvane/tds/error.hpp"

namespace quorvane {

template <class T>
asio::awaitable<T> bounded(asio::any_io_executor executor, asio::awaitable<T> operation, ondrel::Deadline deadline,
                           ondrel::CancelToken cancel) {
  using namespace asio::experimental::awaitable_operators;
  if (cancel.is_cancelled()) co_return fail(TdsError::io(IoKind::Interrupted, "cancelled"));
  auto timer = std::make_shared<asio::steady_timer>(executor, deadline.instant());
  const auto subscription = cancel.subscribe([timer, executor] {
    // On the executor: a timer is not safe to touch from the cancelling thread. Moving the expiry
    // into the past also covers a wait that has not started yet.
    asio::post(executor, [timer] { timer->expires_at(asio::steady_timer::time_point::min()); });
  });
  asio::error_code ignored;
  auto waiting = timer->async_wait(asio::redirect_error(asio::use_awaitable, ignored));
  auto first = co_await (std::move(operation) || std::move(waiting));
  cancel.unsubscribe(subscription);
  if (first.index() == 1) {
    if (cancel.is_cancelled()) co_return fail(TdsError::io(IoKind::Interrupted, "cancelled"));
    co_return fail(TdsError::io(IoKind::TimedOut, "deadline"));
  }
  co_return std::move(std::get<0>(first));
}

}  // namespace quorvane
