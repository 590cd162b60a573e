#pragma once
// Process-wide work locks that serialise blocking work of one kind: all metadata-store work, all
// work on the small application files, and terminal starts and stops. They guard an order, not a
// value; a task waiting for one holds no thread.

#include <chrono>
#include <cstdint>

#include <asio/awaitable.hpp>

#include "core/runtime/async_mutex.hpp"
#include "core/runtime/offload.hpp"

namespace ondrel::runtime {

AsyncMutex& store_work_lock();
AsyncMutex& file_work_lock();
AsyncMutex& terminal_work_lock();

template <class Body>
asio::awaitable<std::invoke_result_t<Body&>> run_store_work(Body body) {
  co_return co_await run_serialized(store_work_lock(), std::move(body));
}

template <class Body>
asio::awaitable<std::invoke_result_t<Body&>> run_file_work(Body body) {
  co_return co_await run_serialized(file_work_lock(), std::move(body));
}

// Waits until the store-work lock could be granted and releases it at once: true. False when the
// limit passed first (the request is withdrawn). Runs no body.
asio::awaitable<bool> wait_for_store_work(std::chrono::steady_clock::duration limit);

// Workspace tab-state saves: each takes the next ticket (rising from 1) and counts as in flight
// until its store work has ended, so that the exit steps can wait for the last ones.
std::uint64_t workspace_saves_in_flight() noexcept;

namespace detail {
std::uint64_t begin_workspace_save() noexcept;
void end_workspace_save() noexcept;
struct WorkspaceSaveScope {
  WorkspaceSaveScope() : ticket(begin_workspace_save()) {}
  ~WorkspaceSaveScope() { end_workspace_save(); }
  WorkspaceSaveScope(const WorkspaceSaveScope&) = delete;
  WorkspaceSaveScope& operator=(const WorkspaceSaveScope&) = delete;
  std::uint64_t ticket;
};
}  // namespace detail

// Runs `body(ticket)` as store work and keeps it counted in flight until it has ended.
template <class Body>
asio::awaitable<std::invoke_result_t<Body&, std::uint64_t>> run_workspace_save(Body body) {
  auto scope = std::make_shared<detail::WorkspaceSaveScope>();
  // The count ends when the body returns, not when the pool lets go of the body: that happens
  // after the outcome is handed back, when the page may already have its answer.
  auto counted = [body = std::move(body), scope = std::move(scope)]() mutable {
    const auto ended = std::move(scope);
    return body(ended->ticket);
  };
  co_return co_await run_store_work(std::move(counted));
}

}  // namespace ondrel::runtime
