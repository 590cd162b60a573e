#pragma once
// A value behind a first-come-first-served asynchronous mutex. The only way to the value is a
// Locked handle, so it is never touched without the lock; the handle may be held across
// suspension points and releases the lock when it goes.

#include <optional>
#include <utility>

#include <asio/awaitable.hpp>

#include "core/runtime/async_mutex.hpp"

namespace ondrel::runtime {

template <class T>
class AsyncGuarded {
 public:
  class Locked {
   public:
    Locked() = default;
    Locked(Locked&& other) noexcept : guard_(std::move(other.guard_)), value_(std::exchange(other.value_, nullptr)) {}
    Locked& operator=(Locked&& other) noexcept {
      guard_ = std::move(other.guard_);
      value_ = std::exchange(other.value_, nullptr);
      return *this;
    }

    T& operator*() const noexcept { return *value_; }
    T* operator->() const noexcept { return value_; }
    bool held() const noexcept { return guard_.held(); }
    void release() noexcept {
      guard_.release();
      value_ = nullptr;
    }

   private:
    friend class AsyncGuarded;
    Locked(MutexGuard guard, T* value) noexcept : guard_(std::move(guard)), value_(value) {}
    MutexGuard guard_;
    T* value_ = nullptr;
  };

  AsyncGuarded() = default;
  AsyncGuarded(const AsyncGuarded&) = delete;
  AsyncGuarded& operator=(const AsyncGuarded&) = delete;

  // A task cancelled while waiting unwinds with operation_aborted and gives up its place.
  asio::awaitable<Locked> lock() {
    auto guard = co_await mutex_.lock();
    co_return Locked(std::move(guard), &value_);
  }
  // The lock only when it is free now and nobody waits for it.
  std::optional<Locked> try_lock() {
    auto guard = mutex_.try_lock();
    if (!guard) return std::nullopt;
    return Locked(std::move(*guard), &value_);
  }

 private:
  AsyncMutex mutex_;
  T value_{};
};

}  // namespace ondrel::runtime
