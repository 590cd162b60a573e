#pragma once
// The asynchronous runtime every command task and feature job runs on: a multi-threaded executor
// for tasks and a separate blocking pool for work that blocks. Each spawned task gets a strand of
// its own, so one task never runs on two threads at once and its cancellation stays on its strand.

#include <cstddef>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <asio/any_io_executor.hpp>
#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/co_spawn.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/strand.hpp>

#include "core/runtime/blocking_pool.hpp"

namespace ondrel::runtime {

struct RuntimeOptions {
  // 0: one per hardware thread.
  std::size_t worker_threads = 0;
  BlockingPool::Options blocking{};
};

// Cancels one spawned task, as if the task had been dropped: the operation it waits in is aborted
// and the task unwinds. Copyable; harmless after the task has ended.
class TaskCanceller {
 public:
  TaskCanceller() = default;
  void cancel() const;

 private:
  friend class Runtime;
  struct Shared {
    asio::cancellation_signal signal;
    asio::any_io_executor strand;
  };
  explicit TaskCanceller(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  std::shared_ptr<Shared> shared_;
};

class Runtime {
 public:
  explicit Runtime(RuntimeOptions options);
  Runtime() : Runtime(RuntimeOptions{}) {}
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  ~Runtime();

  asio::any_io_executor executor() { return context_.get_executor(); }
  asio::io_context& context() noexcept { return context_; }
  // A fresh strand on the workers: the executor of one task.
  asio::any_io_executor task_executor() { return asio::make_strand(context_); }
  BlockingPool& blocking_pool() noexcept { return blocking_; }
  std::size_t worker_count() const noexcept { return workers_.size(); }
  bool on_worker_thread() const noexcept;

  // Starts `coroutine` (a callable answering asio::awaitable<void>) as a detached task on its own
  // strand. A fault escaping the task is written to standard error and ends only that task.
  template <class F>
  void spawn(F&& coroutine) {
    asio::co_spawn(task_executor(), std::forward<F>(coroutine), report_fault);
  }

  // Like spawn, and answers a handle that cancels the task.
  template <class F>
  TaskCanceller spawn_cancellable(F&& coroutine) {
    auto shared = std::make_shared<TaskCanceller::Shared>();
    shared->strand = task_executor();
    asio::co_spawn(shared->strand, std::forward<F>(coroutine),
                   asio::bind_cancellation_slot(shared->signal.slot(), [shared](std::exception_ptr fault) {
                     report_fault(fault);
                   }));
    return TaskCanceller(std::move(shared));
  }

  // Cancels blocking jobs that have not started, waits for running ones, lets the workers finish
  // the work that is ready and stops them. Tasks still parked on a primitive are abandoned; a
  // primitive that holds such a task must then outlive nothing but the process. Idempotent.
  void shutdown();

 private:
  static void report_fault(std::exception_ptr fault) noexcept;

  BlockingPool blocking_;
  asio::io_context context_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
  std::vector<std::thread> workers_;
};

}  // namespace ondrel::runtime
