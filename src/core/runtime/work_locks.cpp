#include "core/runtime/work_locks.hpp"

#include <atomic>

#include "core/runtime/deadline.hpp"

namespace ondrel::runtime {

// Created once on first use and never destroyed: blocking work may still hold a guard while the
// process ends.
AsyncMutex& store_work_lock() {
  static auto* lock = new AsyncMutex();
  return *lock;
}

AsyncMutex& file_work_lock() {
  static auto* lock = new AsyncMutex();
  return *lock;
}

AsyncMutex& terminal_work_lock() {
  static auto* lock = new AsyncMutex();
  return *lock;
}

asio::awaitable<bool> wait_for_store_work(std::chrono::steady_clock::duration limit) {
  auto granted = co_await with_deadline(Deadline::after(limit), store_work_lock().lock());
  co_return granted.has_value();
}

namespace {
std::atomic<std::uint64_t> g_next_ticket{1};
std::atomic<std::uint64_t> g_in_flight{0};
}  // namespace

std::uint64_t workspace_saves_in_flight() noexcept { return g_in_flight.load(); }

namespace detail {
std::uint64_t begin_workspace_save() noexcept {
  g_in_flight.fetch_add(1);
  return g_next_ticket.fetch_add(1);
}
void end_workspace_save() noexcept { g_in_flight.fetch_sub(1); }
}  // namespace detail

}  // namespace ondrel::runtime
