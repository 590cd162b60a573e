#pragma once
// A watch channel: one sender publishes the latest value, any number of receivers read it and wait
// for the next change without holding a thread. Intermediate values may be skipped; the latest is
// never missed.

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <asio/awaitable.hpp>

#include "base/expected.hpp"
#include "core/runtime/oneshot.hpp"
#include "core/runtime/wait_node.hpp"

namespace ondrel::runtime {

template <class T>
class WatchSender;
template <class T>
class WatchReceiver;
template <class T>
std::pair<WatchSender<T>, WatchReceiver<T>> make_watch(T initial);

namespace detail {
template <class T>
struct WatchState {
  explicit WatchState(T initial) : value(std::move(initial)) {}
  std::mutex mutex;
  T value;
  std::uint64_t version = 0;
  bool closed = false;
  std::list<std::shared_ptr<WaitNode>> waiters;

  void wake_all() {
    std::list<std::shared_ptr<WaitNode>> waiting;
    {
      std::lock_guard lock(mutex);
      waiting.swap(waiters);
    }
    for (auto& node : waiting) node->resume({});
  }
};
}  // namespace detail

template <class T>
class WatchSender {
 public:
  WatchSender(WatchSender&&) noexcept = default;
  WatchSender& operator=(WatchSender&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~WatchSender() { close(); }

  void send(T value) {
    {
      std::lock_guard lock(state_->mutex);
      state_->value = std::move(value);
      ++state_->version;
    }
    state_->wake_all();
  }

  WatchReceiver<T> subscribe() const;

 private:
  friend std::pair<WatchSender<T>, WatchReceiver<T>> make_watch<T>(T initial);
  explicit WatchSender(std::shared_ptr<detail::WatchState<T>> state) : state_(std::move(state)) {}

  void close() {
    if (!state_) return;
    auto state = std::move(state_);
    {
      std::lock_guard lock(state->mutex);
      state->closed = true;
    }
    state->wake_all();
  }

  std::shared_ptr<detail::WatchState<T>> state_;
};

template <class T>
class WatchReceiver {
 public:
  // A copy of the latest value; does not mark it seen.
  T borrow() const {
    std::lock_guard lock(state_->mutex);
    return state_->value;
  }
  // A copy of the latest value, marked seen.
  T borrow_and_update() {
    std::lock_guard lock(state_->mutex);
    seen_ = state_->version;
    return state_->value;
  }
  bool has_changed() const {
    std::lock_guard lock(state_->mutex);
    return state_->version != seen_;
  }

  // Waits until a value newer than the last one seen is published and marks it seen. ChannelClosed
  // when the sender is gone and nothing newer will come. A task cancelled meanwhile unwinds with
  // operation_aborted.
  asio::awaitable<Expected<void, ChannelClosed>> changed() {
    for (;;) {
      auto node = std::make_shared<detail::WaitNode>();
      {
        std::lock_guard lock(state_->mutex);
        if (state_->version != seen_) {
          seen_ = state_->version;
          co_return Expected<void, ChannelClosed>();
        }
        if (state_->closed) co_return Unexpected(ChannelClosed{});
        state_->waiters.push_back(node);
      }
      std::weak_ptr<detail::WatchState<T>> weak = state_;
      UniqueFunction<void()> on_cancel = [weak, node] {
        auto state = weak.lock();
        if (!state) return;
        bool withdrawn = false;
        {
          std::lock_guard lock(state->mutex);
          auto before = state->waiters.size();
          state->waiters.remove(node);
          withdrawn = state->waiters.size() != before;
        }
        if (withdrawn) node->resume(detail::cancelled_code());
      };
      // Named, not a temporary inside the co_await: g++ 12 mishandles temporaries there.
      auto waiting = detail::wait_on(node, std::move(on_cancel));
      const auto code = co_await std::move(waiting);
      if (code) detail::throw_cancelled();
    }
  }

 private:
  friend class WatchSender<T>;
  friend std::pair<WatchSender<T>, WatchReceiver<T>> make_watch<T>(T initial);
  WatchReceiver(std::shared_ptr<detail::WatchState<T>> state, std::uint64_t seen)
      : state_(std::move(state)), seen_(seen) {}

  std::shared_ptr<detail::WatchState<T>> state_;
  std::uint64_t seen_ = 0;
};

template <class T>
WatchReceiver<T> WatchSender<T>::subscribe() const {
  std::lock_guard lock(state_->mutex);
  return WatchReceiver<T>(state_, state_->version);
}

template <class T>
std::pair<WatchSender<T>, WatchReceiver<T>> make_watch(T initial) {
  auto state = std::make_shared<detail::WatchState<T>>(std::move(initial));
  return {WatchSender<T>(state), WatchReceiver<T>(state, 0)};
}

}  // namespace ondrel::runtime
