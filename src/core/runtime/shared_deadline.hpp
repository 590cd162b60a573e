#pragma once
// A deadline shared between a long read and the code that feeds it: each step may give the read a
// fresh budget, and the reader stops once the deadline has passed.

#include <chrono>
#include <mutex>

namespace ondrel::runtime {

class SharedDeadline {
 public:
  using Clock = std::chrono::steady_clock;

  explicit SharedDeadline(Clock::duration budget) : instant_(Clock::now() + budget) {}

  // Sets the deadline to now plus `budget`.
  void extend(Clock::duration budget) {
    std::lock_guard lock(mutex_);
    instant_ = Clock::now() + budget;
  }
  Clock::time_point instant() const {
    std::lock_guard lock(mutex_);
    return instant_;
  }
  bool passed() const { return Clock::now() >= instant(); }

 private:
  mutable std::mutex mutex_;
  Clock::time_point instant_;
};

// The schema-history readers' name for a fresh budget.
inline void extend_read_deadline(SharedDeadline& deadline, SharedDeadline::Clock::duration budget) {
  deadline.extend(budget);
}

}  // namespace ondrel::runtime
