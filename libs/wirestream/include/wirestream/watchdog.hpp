#pragma once
// Enforces an operation's Limits by running `on_fire` (which closes the stream, so the pending I/O
// ends at once) when the deadline passes or the token is cancelled. The executor must run the
// connection's operations one at a time (a single-threaded context or a strand): the handlers
// check `active` on it.

#include <asio/any_io_executor.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

#include <functional>
#include <memory>

#include "base/limits.hpp"

namespace wirestream {

class Watchdog {
 public:
  Watchdog(asio::any_io_executor executor, const ondrel::Limits& limits, std::function<void()> on_fire)
      : state_(std::make_shared<State>()), timer_(executor), token_(limits.cancel) {
    state_->on_fire = std::move(on_fire);
    if (!limits.deadline.is_never()) {
      timer_.expires_at(limits.deadline.instant());
      timer_.async_wait([s = state_](std::error_code ec) {
        if (!ec && s->active) {
          s->timed_out = true;
          s->active = false;
          s->on_fire();
        }
      });
    }
    subscription_ = token_.subscribe([s = state_, executor] {
      asio::post(executor, [s] {
        if (s->active) {
          s->cancelled = true;
          s->active = false;
          s->on_fire();
        }
      });
    });
  }
  ~Watchdog() {
    state_->active = false;
    timer_.cancel();
    token_.unsubscribe(subscription_);
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  bool timed_out() const { return state_->timed_out; }
  bool cancelled() const { return state_->cancelled || token_.is_cancelled(); }
  bool fired() const { return timed_out() || cancelled(); }

 private:
  struct State {
    bool active = true;
    bool timed_out = false;
    bool cancelled = false;
    std::function<void()> on_fire;
  };
  std::shared_ptr<State> state_;
  asio::steady_timer timer_;
  ondrel::CancelToken token_;
  ondrel::CancelToken::SubscriptionId subscription_ = 0;
};

}  // namespace wirestream
