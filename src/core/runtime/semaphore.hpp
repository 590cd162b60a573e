#pragma once
// A closable, first-come-first-served counting semaphore. A waiter holds no thread; a waiter at the
// head that needs more permits than are free holds back everyone behind it, so large requests are
// never starved by small ones. The read-write lock and the mutex are built on it.

#include <cstddef>
#include <memory>
#include <optional>

#include <asio/awaitable.hpp>

#include "base/expected.hpp"

namespace ondrel::runtime {

struct SemaphoreClosed {};

namespace detail {
struct SemaphoreState;
}

// Permits taken from a semaphore; given back when destroyed. Movable, and it keeps the semaphore's
// state alive, so it may outlive the Semaphore object (for example inside blocking work).
class SemaphorePermit {
 public:
  SemaphorePermit() = default;
  SemaphorePermit(SemaphorePermit&& other) noexcept;
  SemaphorePermit& operator=(SemaphorePermit&& other) noexcept;
  SemaphorePermit(const SemaphorePermit&) = delete;
  SemaphorePermit& operator=(const SemaphorePermit&) = delete;
  ~SemaphorePermit();

  std::size_t count() const noexcept { return count_; }
  bool held() const noexcept { return count_ != 0; }
  // Gives the permits back now.
  void release() noexcept;
  // Drops the permits without giving them back.
  void forget() noexcept;

 private:
  friend class Semaphore;
  SemaphorePermit(std::shared_ptr<detail::SemaphoreState> state, std::size_t count) noexcept
      : state_(std::move(state)), count_(count) {}
  std::shared_ptr<detail::SemaphoreState> state_;
  std::size_t count_ = 0;
};

class Semaphore {
 public:
  // The most permits a semaphore can have.
  static constexpr std::size_t max_permits = std::size_t{1} << 40;

  explicit Semaphore(std::size_t permits);
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  // Waits for `count` permits (1 to max_permits). Fails once the semaphore is closed. A task
  // cancelled while it waits withdraws its request and unwinds with operation_aborted.
  asio::awaitable<Expected<SemaphorePermit, SemaphoreClosed>> acquire(std::size_t count = 1);
  // Takes the permits only when they are free now and nobody waits before us.
  std::optional<SemaphorePermit> try_acquire(std::size_t count = 1);

  void add_permits(std::size_t count);
  // Wakes every waiter with SemaphoreClosed and refuses later requests; permits already held are
  // still given back normally.
  void close();
  bool is_closed() const;
  std::size_t available_permits() const;
  std::size_t waiting() const;

 private:
  std::shared_ptr<detail::SemaphoreState> state_;
};

}  // namespace ondrel::runtime
