#pragma once
// A first-come-first-served asynchronous read-write lock that guards an order, not a value. Readers
// share it, a writer has it alone, and a waiting writer holds back readers that arrive after it.
// Guards are movable and keep the lock's state alive, so a task can hand its guard to blocking work
// that outlives the task.

#include <optional>

#include <asio/awaitable.hpp>

#include "core/runtime/semaphore.hpp"

namespace ondrel::runtime {

class ReadGuard {
 public:
  ReadGuard() = default;
  bool held() const noexcept { return permit_.held(); }
  void release() noexcept { permit_.release(); }

 private:
  friend class RwLock;
  explicit ReadGuard(SemaphorePermit permit) noexcept : permit_(std::move(permit)) {}
  SemaphorePermit permit_;
};

class WriteGuard {
 public:
  WriteGuard() = default;
  bool held() const noexcept { return permit_.held(); }
  void release() noexcept { permit_.release(); }

 private:
  friend class RwLock;
  explicit WriteGuard(SemaphorePermit permit) noexcept : permit_(std::move(permit)) {}
  SemaphorePermit permit_;
};

class RwLock {
 public:
  RwLock();
  RwLock(const RwLock&) = delete;
  RwLock& operator=(const RwLock&) = delete;

  // Both wait without holding a thread; a task cancelled while waiting unwinds with
  // operation_aborted and its place in the queue is given up.
  asio::awaitable<ReadGuard> read();
  asio::awaitable<WriteGuard> write();
  std::optional<ReadGuard> try_read();
  std::optional<WriteGuard> try_write();
  std::size_t waiting() const { return permits_.waiting(); }

 private:
  static constexpr std::size_t max_readers = Semaphore::max_permits;
  Semaphore permits_;
};

}  // namespace ondrel::runtime
