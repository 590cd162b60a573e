#pragma once
// Helpers for driving coroutines on a real Runtime from a test thread.

#include <chrono>
#include <exception>
#include <future>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

#include <asio/awaitable.hpp>

#include "core/runtime/runtime.hpp"

namespace ondrel::runtime::testing {

// Runs the coroutine `make()` as a task and waits (on the test thread) for its result or fault.
template <class F>
auto block_on(Runtime& runtime, F make) {
  using T = typename std::invoke_result_t<F&>::value_type;
  auto promise = std::make_shared<std::promise<T>>();
  auto future = promise->get_future();
  runtime.spawn([make = std::move(make), promise]() mutable -> asio::awaitable<void> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await make();
        promise->set_value();
      } else {
        promise->set_value(co_await make());
      }
    } catch (...) {
      promise->set_exception(std::current_exception());
    }
  });
  return future.get();
}

// Starts the coroutine `make()` as a task; the future answers its result once it has finished.
template <class F>
auto start_task(Runtime& runtime, F make) {
  using T = typename std::invoke_result_t<F&>::value_type;
  auto promise = std::make_shared<std::promise<T>>();
  auto future = promise->get_future();
  runtime.spawn([make = std::move(make), promise]() mutable -> asio::awaitable<void> {
    promise->set_value(co_await make());
  });
  return future;
}

// Polls `condition` until it holds; false after a generous limit (a hang, not a timing check).
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace ondrel::runtime::testing
