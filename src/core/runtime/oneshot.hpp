#pragma once
// A one-shot channel: one value, sent once from any thread, received by one task that waits for it
// without holding a thread. A sender dropped without sending closes the channel.

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <asio/awaitable.hpp>

#include "base/expected.hpp"
#include "core/runtime/wait_node.hpp"

namespace ondrel::runtime {

struct ChannelClosed {};

template <class T>
class OneShotSender;
template <class T>
class OneShotReceiver;
template <class T>
std::pair<OneShotSender<T>, OneShotReceiver<T>> make_oneshot();

namespace detail {
template <class T>
struct OneShotState {
  std::mutex mutex;
  std::optional<T> value;
  bool sender_gone = false;
  bool receiver_gone = false;
  std::shared_ptr<WaitNode> waiter;

  void wake() {
    std::shared_ptr<WaitNode> node;
    {
      std::lock_guard lock(mutex);
      node = std::move(waiter);
    }
    if (node) node->resume({});
  }
};
}  // namespace detail

template <class T>
class OneShotSender {
 public:
  OneShotSender(OneShotSender&&) noexcept = default;
  OneShotSender& operator=(OneShotSender&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~OneShotSender() { close(); }

  // Answers false (and drops the value) when the receiver is gone.
  bool send(T value) {
    if (!state_) return false;
    auto state = std::move(state_);
    {
      std::lock_guard lock(state->mutex);
      if (state->receiver_gone) return false;
      state->value.emplace(std::move(value));
      state->sender_gone = true;
    }
    state->wake();
    return true;
  }

  bool receiver_gone() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return state_->receiver_gone;
  }

 private:
  friend std::pair<OneShotSender<T>, OneShotReceiver<T>> make_oneshot<T>();
  explicit OneShotSender(std::shared_ptr<detail::OneShotState<T>> state) : state_(std::move(state)) {}

  void close() {
    if (!state_) return;
    auto state = std::move(state_);
    {
      std::lock_guard lock(state->mutex);
      state->sender_gone = true;
    }
    state->wake();
  }

  std::shared_ptr<detail::OneShotState<T>> state_;
};

template <class T>
class OneShotReceiver {
 public:
  OneShotReceiver(OneShotReceiver&&) noexcept = default;
  OneShotReceiver& operator=(OneShotReceiver&&) noexcept = default;
  ~OneShotReceiver() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->receiver_gone = true;
  }

  // The value, or ChannelClosed when the sender was dropped without sending. Call once. A task
  // cancelled while waiting unwinds with operation_aborted.
  asio::awaitable<Expected<T, ChannelClosed>> receive() {
    auto node = std::make_shared<detail::WaitNode>();
    {
      std::lock_guard lock(state_->mutex);
      if (auto ready = take_locked()) co_return std::move(*ready);
      state_->waiter = node;
    }
    std::weak_ptr<detail::OneShotState<T>> weak = state_;
    UniqueFunction<void()> on_cancel = [weak, node] {
      auto state = weak.lock();
      if (!state) return;
      bool withdrawn = false;
      {
        std::lock_guard lock(state->mutex);
        if (state->waiter == node) {
          state->waiter.reset();
          withdrawn = true;
        }
      }
      if (withdrawn) node->resume(detail::cancelled_code());
    };
    // Named, not a temporary inside the co_await: g++ 12 mishandles temporaries there.
    auto waiting = detail::wait_on(node, std::move(on_cancel));
    const auto code = co_await std::move(waiting);
    if (code) detail::throw_cancelled();
    std::lock_guard lock(state_->mutex);
    auto ready = take_locked();
    co_return ready ? std::move(*ready) : Expected<T, ChannelClosed>(Unexpected(ChannelClosed{}));
  }

  // The value when it was sent already; ChannelClosed when it never will be; nothing yet otherwise.
  std::optional<Expected<T, ChannelClosed>> try_receive() {
    std::lock_guard lock(state_->mutex);
    return take_locked();
  }

 private:
  friend std::pair<OneShotSender<T>, OneShotReceiver<T>> make_oneshot<T>();
  explicit OneShotReceiver(std::shared_ptr<detail::OneShotState<T>> state) : state_(std::move(state)) {}

  std::optional<Expected<T, ChannelClosed>> take_locked() {
    if (state_->value) {
      Expected<T, ChannelClosed> out(std::move(*state_->value));
      state_->value.reset();
      return out;
    }
    if (state_->sender_gone) return Expected<T, ChannelClosed>(Unexpected(ChannelClosed{}));
    return std::nullopt;
  }

  std::shared_ptr<detail::OneShotState<T>> state_;
};

template <class T>
std::pair<OneShotSender<T>, OneShotReceiver<T>> make_oneshot() {
  auto state = std::make_shared<detail::OneShotState<T>>();
  return {OneShotSender<T>(state), OneShotReceiver<T>(state)};
}

}  // namespace ondrel::runtime
