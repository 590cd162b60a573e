#pragma once
// The pool that blocking work (store, files, SQLite, child processes) runs on, so that no runtime
// worker thread ever blocks. Threads are started on demand up to a limit and end after an idle
// time; jobs start in submission order.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "core/runtime/unique_function.hpp"

namespace ondrel::runtime {

class Runtime;

class BlockingPool {
 public:
  struct Options {
    std::size_t max_threads = 512;
    std::chrono::milliseconds idle_timeout{10'000};
  };

  // A job is called once: with nullptr to run, or with the pool's description of the cancellation
  // when the pool shuts down before the job started.
  using Job = UniqueFunction<void(const std::string* cancelled)>;

  explicit BlockingPool(Options options);
  BlockingPool() : BlockingPool(Options{}) {}
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;
  ~BlockingPool();

  void submit(Job job);
  // Cancels the jobs that have not started, then waits for the running ones to end.
  void shutdown();

  // The runtime that threads of this pool count as current (may be null).
  void set_runtime(Runtime* runtime) noexcept { runtime_ = runtime; }
  std::size_t thread_count() const;

  // True on a thread of any blocking pool.
  static bool on_pool_thread() noexcept;

 private:
  struct Queued {
    std::uint64_t number;
    Job job;
  };
  void worker_loop();
  static std::string cancelled_description(std::uint64_t number);

  Options options_;
  Runtime* runtime_ = nullptr;
  mutable std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable all_exited_;
  std::deque<Queued> queue_;
  std::uint64_t next_number_ = 1;
  std::size_t threads_ = 0;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace ondrel::runtime
