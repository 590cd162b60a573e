#include "core/runtime/blocking_pool.hpp"

#include <thread>
#include <vector>

#include "core/runtime/current_runtime.hpp"

namespace ondrel::runtime {
namespace {
thread_local bool t_on_pool_thread = false;
}

BlockingPool::BlockingPool(Options options) : options_(options) {
  if (options_.max_threads == 0) options_.max_threads = 1;
}

BlockingPool::~BlockingPool() { shutdown(); }

bool BlockingPool::on_pool_thread() noexcept { return t_on_pool_thread; }

std::string BlockingPool::cancelled_description(std::uint64_t number) {
  std::string text = "task ";
  text.append(std::to_string(number)).append(" was cancelled");
  return text;
}

std::size_t BlockingPool::thread_count() const {
  std::lock_guard lock(mutex_);
  return threads_;
}

void BlockingPool::submit(Job job) {
  std::unique_lock lock(mutex_);
  const auto number = next_number_++;
  if (stopping_) {
    lock.unlock();
    const auto description = cancelled_description(number);
    job(&description);
    return;
  }
  queue_.push_back({number, std::move(job)});
  if (idle_ >= queue_.size()) {
    work_ready_.notify_one();
    return;
  }
  if (threads_ < options_.max_threads) {
    ++threads_;
    // Detached: an idle thread ends on its own; shutdown waits for the count to reach zero.
    std::thread([this] { worker_loop(); }).detach();
  }
}

void BlockingPool::worker_loop() {
  t_on_pool_thread = true;
  CurrentRuntimeScope scope(runtime_);
  std::unique_lock lock(mutex_);
  for (;;) {
    while (queue_.empty() && !stopping_) {
      ++idle_;
      const bool woken = work_ready_.wait_for(lock, options_.idle_timeout, [&] { return !queue_.empty() || stopping_; });
      --idle_;
      if (!woken) break;
    }
    if (queue_.empty()) break;
    auto item = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    item.job(nullptr);
    item.job = nullptr;
    lock.lock();
  }
  --threads_;
  if (threads_ == 0) all_exited_.notify_all();
}

void BlockingPool::shutdown() {
  std::deque<Queued> pending;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    pending.swap(queue_);
  }
  work_ready_.notify_all();
  for (auto& item : pending) {
    const auto description = cancelled_description(item.number);
    item.job(&description);
  }
  std::unique_lock lock(mutex_);
  all_exited_.wait(lock, [&] { return threads_ == 0; });
}

}  // namespace ondrel::runtime
