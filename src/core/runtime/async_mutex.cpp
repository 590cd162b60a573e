#include "core/runtime/async_mutex.hpp"

namespace ondrel::runtime {

AsyncMutex::AsyncMutex() : permits_(1) {}

// Never closed: acquiring ends with a permit or by cancellation.
asio::awaitable<MutexGuard> AsyncMutex::lock() { co_return MutexGuard(std::move(*(co_await permits_.acquire(1)))); }

std::optional<MutexGuard> AsyncMutex::try_lock() {
  auto permit = permits_.try_acquire(1);
  if (!permit) return std::nullopt;
  return MutexGuard(std::move(*permit));
}

}  // namespace ondrel::runtime
