#pragma once
// One stream operation under a deadline and a cancellation token. The operation itself is awaited
// to its end; when the deadline passes or the token is cancelled first, the stream's pending
// operations are aborted (`TdsByteStream::cancel_pending`), so the operation ends at once. A read
// therefore either delivers the bytes it took from the socket or none at all: a stop never loses
// bytes of the response, and the connection can be brought back in step afterwards (attention,
// or the next request's flush). A write stopped part-way has sent an unknown part of its message;
// the caller records that.
//
// A stop is an I/O error: TimedOut "deadline" or Interrupted "cancelled". An operation that
// completed although the stop fired keeps its result; the next call sees the stop before it starts.

#include <memory>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>

#include "base/limits.hpp"
#include "quorvane/client/byte_stream.hpp"
#include "quorvane/tds/error.hpp"

namespace quorvane {

inline TdsError deadline_stop() { return TdsError::io(IoKind::TimedOut, "deadline"); }
inline TdsError cancel_stop() { return TdsError::io(IoKind::Interrupted, "cancelled"); }
// One of the two errors above, exactly as `bounded` made it.
inline bool is_caller_stop(const TdsError& e) {
  return e.kind == TdsErrorKind::Io &&
         ((e.io_kind == IoKind::TimedOut && e.message == "deadline") ||
          (e.io_kind == IoKind::Interrupted && e.message == "cancelled"));
}

namespace detail {

// Shared with the timer and the token callback, which may run after the operation has ended: they
// act only while `active` is set, and they run on the operation's own executor, as it does.
struct StopState {
  explicit StopState(asio::any_io_executor executor) : timer(std::move(executor)) {}
  asio::steady_timer timer;
  TdsByteStream* stream = nullptr;
  bool active = true;
  bool timed_out = false;
  bool cancelled = false;
  void fire() {
    if (!active) return;
    active = false;
    stream->cancel_pending();
  }
};

}  // namespace detail

template <class T>
asio::awaitable<T> bounded(TdsByteStream& stream, asio::awaitable<T> operation, ondrel::Deadline deadline,
                           ondrel::CancelToken cancel) {
  if (cancel.is_cancelled()) co_return fail(cancel_stop());
  if (deadline.expired()) co_return fail(deadline_stop());
  const auto executor = co_await asio::this_coro::executor;
  auto state = std::make_shared<detail::StopState>(executor);
  state->stream = &stream;
  stream.clear_stop();
  if (!deadline.is_never()) {
    state->timer.expires_at(deadline.instant());
    state->timer.async_wait([state](const asio::error_code& ec) {
      if (ec || !state->active) return;
      state->timed_out = true;
      state->fire();
    });
  }
  const auto subscription = cancel.subscribe([state, executor] {
    asio::post(executor, [state] {
      if (!state->active) return;
      state->cancelled = true;
      state->fire();
    });
  });
  T result = co_await std::move(operation);
  const bool stopped = !state->active;
  state->active = false;
  state->timer.cancel();
  cancel.unsubscribe(subscription);
  if (!result && stopped && result.error().kind == TdsErrorKind::Io && result.error().io_kind == IoKind::Interrupted) {
    co_return fail(state->timed_out ? deadline_stop() : cancel_stop());
  }
  co_return result;
}

}  // namespace quorvane
