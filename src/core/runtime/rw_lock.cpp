#include "core/runtime/rw_lock.hpp"

namespace ondrel::runtime {

RwLock::RwLock() : permits_(max_readers) {}

// The semaphore is never closed, so acquiring only ends with a permit or by cancellation.
asio::awaitable<ReadGuard> RwLock::read() { co_return ReadGuard(std::move(*(co_await permits_.acquire(1)))); }

asio::awaitable<WriteGuard> RwLock::write() {
  co_return WriteGuard(std::move(*(co_await permits_.acquire(max_readers))));
}

std::optional<ReadGuard> RwLock::try_read() {
  auto permit = permits_.try_acquire(1);
  if (!permit) return std::nullopt;
  return ReadGuard(std::move(*permit));
}

std::optional<WriteGuard> RwLock::try_write() {
  auto permit = permits_.try_acquire(max_readers);
  if (!permit) return std::nullopt;
  return WriteGuard(std::move(*permit));
}

}  // namespace ondrel::runtime
