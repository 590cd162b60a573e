#pragma once
// Moving blocking bodies off the task threads.
//
// g++ 12 destroys a class-type prvalue argument twice when the call sits inside a co_await
// expression: pass bodies that own resources as named objects (co_await run_blocking(std::move(f))),
// never as a lambda with owning captures written inside the co_await. A body is a callable taking no arguments, called at
// most once, on another thread; its result comes back to the waiting task as if it had run there,
// and a fault it raises is raised again in the task with its own payload.

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include <asio/awaitable.hpp>

#include "core/runtime/async_mutex.hpp"
#include "core/runtime/blocking_pool.hpp"
#include "core/runtime/oneshot.hpp"

namespace ondrel::runtime {

// "blocking command work was cancelled: " and the pool's description.
std::string blocking_cancelled_message(std::string_view description);

// Raised in the waiting task when the pool dropped the body before it ran (runtime shutdown).
class BlockingWorkCancelled : public std::runtime_error {
 public:
  explicit BlockingWorkCancelled(std::string_view description)
      : std::runtime_error(blocking_cancelled_message(description)) {}
};

// The pool of the current runtime, or a process-wide pool on threads outside any runtime.
BlockingPool& current_blocking_pool();

namespace detail {

template <class T>
struct BlockingOutcome {
  // monostate only while the value is being produced; never received.
  std::variant<std::monostate, std::conditional_t<std::is_void_v<T>, std::monostate, T>, std::exception_ptr,
               std::string>
      state;
};

template <class T>
T take_outcome(Expected<BlockingOutcome<T>, ChannelClosed> received) {
  if (!received) throw BlockingWorkCancelled("the blocking job was dropped");
  auto& state = received->state;
  if (auto* fault = std::get_if<2>(&state)) std::rethrow_exception(*fault);
  if (auto* cancelled = std::get_if<3>(&state)) throw BlockingWorkCancelled(*cancelled);
  if constexpr (!std::is_void_v<T>) return std::move(std::get<1>(state));
}

// Runs `body` on the pool while `guard` is held. The guard travels with the body and is released
// only after the body has ended, even when the waiting task is cancelled first: two bodies under
// one work lock never overlap.
template <class Body, class Guard>
asio::awaitable<std::invoke_result_t<Body&>> run_blocking_holding(Body body, Guard guard) {
  using T = std::invoke_result_t<Body&>;
  auto [sender, receiver] = make_oneshot<BlockingOutcome<T>>();
  current_blocking_pool().submit(
      [body = std::move(body), sender = std::move(sender), guard = std::optional<Guard>(std::move(guard))](
          const std::string* cancelled) mutable {
        BlockingOutcome<T> outcome;
        if (cancelled != nullptr) {
          outcome.state.template emplace<3>(*cancelled);
        } else {
          try {
            if constexpr (std::is_void_v<T>) {
              body();
              outcome.state.template emplace<1>();
            } else {
              outcome.state.template emplace<1>(body());
            }
          } catch (...) {
            outcome.state.template emplace<2>(std::current_exception());
          }
        }
        guard.reset();
        sender.send(std::move(outcome));
      });
  co_return take_outcome<T>(co_await receiver.receive());
}

}  // namespace detail

// Runs `body` on the blocking pool and waits for it without holding a task thread. When the
// waiting task is cancelled, the body still runs to its end and its result is dropped.
template <class Body>
asio::awaitable<std::invoke_result_t<Body&>> run_blocking(Body body) {
  co_return co_await detail::run_blocking_holding(std::move(body), std::monostate{});
}

// Waits for `lock` (a task cancelled here withdraws and nothing runs), then runs `body` on the
// blocking pool holding it until the body has ended.
template <class Body>
asio::awaitable<std::invoke_result_t<Body&>> run_serialized(AsyncMutex& lock, Body body) {
  auto guard = co_await lock.lock();
  co_return co_await detail::run_blocking_holding(std::move(body), std::move(guard));
}

// Runs `body` on the calling thread. On a worker of a runtime, a stand-in thread serves the
// runtime's tasks meanwhile so that blocking here starves nobody; elsewhere the body simply runs.
template <class Body>
std::invoke_result_t<Body&> run_blocking_in_place(Body body);

namespace detail {
// Serves the current runtime's tasks from another thread until the object is destroyed; does
// nothing off a worker thread.
class WorkerStandIn {
 public:
  WorkerStandIn();
  ~WorkerStandIn();
  WorkerStandIn(const WorkerStandIn&) = delete;
  WorkerStandIn& operator=(const WorkerStandIn&) = delete;
  bool active() const noexcept;

 private:
  struct Impl;
  Impl* impl_ = nullptr;
};
}  // namespace detail

template <class Body>
std::invoke_result_t<Body&> run_blocking_in_place(Body body) {
  detail::WorkerStandIn stand_in;
  return body();
}

}  // namespace ondrel::runtime
