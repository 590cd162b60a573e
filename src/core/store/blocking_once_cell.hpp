#pragma once
// A value set once and then read by any number of threads; readers that come early block until it
// is set. Once set, reads take no lock.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace ondrel::store {

template <class T>
class BlockingOnceCell {
 public:
  // First fill wins; false when already filled.
  bool fill(T value) {
    {
      std::lock_guard lock(mutex_);
      if (value_) return false;
      value_.emplace(std::move(value));
      filled_.store(true, std::memory_order_release);
    }
    changed_.notify_all();
    return true;
  }

  const T& wait() const {
    if (!filled_.load(std::memory_order_acquire)) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return value_.has_value(); });
    }
    return *value_;
  }

  // The value when filled, without waiting.
  const T* peek() const { return filled_.load(std::memory_order_acquire) ? &*value_ : nullptr; }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::optional<T> value_;
  std::atomic<bool> filled_{false};
};

}  // namespace ondrel::store
