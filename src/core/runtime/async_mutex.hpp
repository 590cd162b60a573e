#pragma once
// A first-come-first-served asynchronous mutual-exclusion lock; waiters hold no thread. The guard
// is movable and may outlive the AsyncMutex object.

#include <optional>

#include <asio/awaitable.hpp>

#include "core/runtime/semaphore.hpp"

namespace ondrel::runtime {

class MutexGuard {
 public:
  MutexGuard() = default;
  bool held() const noexcept { return permit_.held(); }
  void release() noexcept { permit_.release(); }

 private:
  friend class AsyncMutex;
  explicit MutexGuard(SemaphorePermit permit) noexcept : permit_(std::move(permit)) {}
  SemaphorePermit permit_;
};

class AsyncMutex {
 public:
  AsyncMutex();
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;

  // A task cancelled while waiting unwinds with operation_aborted and gives up its place.
  asio::awaitable<MutexGuard> lock();
  std::optional<MutexGuard> try_lock();
  std::size_t waiting() const { return permits_.waiting(); }

 private:
  Semaphore permits_;
};

}  // namespace ondrel::runtime
