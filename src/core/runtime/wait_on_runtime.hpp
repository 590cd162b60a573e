#pragma once
// Blocking work that must wait for something only the runtime gives (a permit of an asynchronous
// semaphore, a cancellation raced against it) runs that wait as a task and blocks its own thread
// until the task answers. Only a thread outside the runtime's workers may block so: a worker could
// be the very thread the task needs.

#include <exception>
#include <future>
#include <memory>
#include <utility>

#include <asio/awaitable.hpp>

#include "base/expected.hpp"
#include "core/runtime/current_runtime.hpp"
#include "core/runtime/runtime.hpp"

namespace ondrel::runtime {

// No answer came: no runtime is current on this thread, this is one of its workers, or the task was
// dropped before it answered (the runtime shut down).
struct RuntimeUnavailable {};

// Runs the awaitable that `make` answers as a task of the current runtime and waits for its value.
// A fault raised by the task is raised again here.
template <class T, class Make>
Expected<T, RuntimeUnavailable> wait_on_runtime(Make make) {
  Runtime* runtime = current_runtime();
  if (runtime == nullptr || runtime->on_worker_thread()) return Unexpected(RuntimeUnavailable{});
  auto promise = std::make_shared<std::promise<T>>();
  auto answer = promise->get_future();
  runtime->spawn([make = std::move(make), promise]() mutable -> asio::awaitable<void> {
    try {
      promise->set_value(co_await make());
    } catch (...) {
      promise->set_exception(std::current_exception());
    }
  });
  promise.reset();  // the task's copy alone keeps it: a task dropped unanswered breaks the promise
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return Unexpected(RuntimeUnavailable{});
  }
}

}  // namespace ondrel::runtime
