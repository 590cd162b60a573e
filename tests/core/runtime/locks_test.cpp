#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <asio/error.hpp>
#include <asio/system_error.hpp>

#include "core/runtime/async_mutex.hpp"
#include "core/runtime/deadline.hpp"
#include "core/runtime/oneshot.hpp"
#include "core/runtime/rw_lock.hpp"
#include "core/runtime/semaphore.hpp"
#include "core/runtime/task_helpers.hpp"

namespace ondrel::runtime {
namespace {

using testing::block_on;
using testing::eventually;

struct Log {
  std::mutex mutex;
  std::vector<std::string> entries;
  void add(std::string entry) {
    std::lock_guard lock(mutex);
    entries.push_back(std::move(entry));
  }
  std::vector<std::string> snapshot() {
    std::lock_guard lock(mutex);
    return entries;
  }
};

TEST(AsyncMutex, GrantsWaitersInArrivalOrder) {
  Runtime runtime(RuntimeOptions{.worker_threads = 4});
  AsyncMutex mutex;
  auto held = mutex.try_lock();
  ASSERT_TRUE(held);
  Log log;
  std::atomic<int> finished = 0;
  for (int i = 0; i < 8; ++i) {
    runtime.spawn([&, i]() -> asio::awaitable<void> {
      auto guard = co_await mutex.lock();
      log.add(std::to_string(i));
      ++finished;
    });
    // Queue them one by one so that the arrival order is known.
    ASSERT_TRUE(eventually([&] { return mutex.waiting() == static_cast<std::size_t>(i + 1); }));
  }
  EXPECT_FALSE(mutex.try_lock()) << "a free slot must not be taken past queued waiters";
  held->release();
  ASSERT_TRUE(eventually([&] { return finished == 8; }));
  EXPECT_EQ(log.snapshot(), (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7"}));
}

TEST(AsyncMutex, NoLostWakeUpUnderContention) {
  Runtime runtime(RuntimeOptions{.worker_threads = 4});
  AsyncMutex mutex;
  long counter = 0;  // deliberately unsynchronised: only the mutex protects it
  std::atomic<int> done = 0;
  constexpr int tasks = 16;
  constexpr int rounds = 300;
  for (int t = 0; t < tasks; ++t) {
    runtime.spawn([&]() -> asio::awaitable<void> {
      for (int r = 0; r < rounds; ++r) {
        auto guard = co_await mutex.lock();
        ++counter;
      }
      ++done;
    });
  }
  ASSERT_TRUE(eventually([&] { return done == tasks; })) << "a waiter was never woken";
  EXPECT_EQ(counter, tasks * rounds);
}

TEST(AsyncMutex, WaitersWithdrawnByDeadlinesLeaveTheLockUsable) {
  Runtime runtime(RuntimeOptions{.worker_threads = 4});
  AsyncMutex mutex;
  std::atomic<int> granted = 0;
  std::atomic<int> timed_out = 0;
  std::atomic<int> done = 0;
  for (int t = 0; t < 12; ++t) {
    runtime.spawn([&]() -> asio::awaitable<void> {
      for (int r = 0; r < 100; ++r) {
        auto outcome = co_await with_deadline(Deadline::after(std::chrono::microseconds(50)), mutex.lock());
        if (outcome) {
          ++granted;
        } else {
          ++timed_out;
        }
      }
      ++done;
    });
  }
  ASSERT_TRUE(eventually([&] { return done == 12; }));
  EXPECT_EQ(granted + timed_out, 1200);
  EXPECT_EQ(mutex.waiting(), 0u);
  EXPECT_TRUE(mutex.try_lock()) << "a withdrawn or abandoned grant leaked the lock";
}

TEST(AsyncMutex, CancelledWaiterUnwindsAndNextWaiterGetsTheLock) {
  Runtime runtime(RuntimeOptions{.worker_threads = 2});
  AsyncMutex mutex;
  auto held = mutex.try_lock();
  std::atomic<bool> first_aborted = false;
  std::atomic<bool> first_ran = false;
  std::atomic<bool> second_ran = false;
  auto first = runtime.spawn_cancellable([&]() -> asio::awaitable<void> {
    try {
      auto guard = co_await mutex.lock();
      first_ran = true;
    } catch (const asio::system_error& error) {
      first_aborted = error.code() == asio::error::operation_aborted;
    }
  });
  ASSERT_TRUE(eventually([&] { return mutex.waiting() == 1; }));
  runtime.spawn([&]() -> asio::awaitable<void> {
    auto guard = co_await mutex.lock();
    second_ran = true;
  });
  ASSERT_TRUE(eventually([&] { return mutex.waiting() == 2; }));
  first.cancel();
  ASSERT_TRUE(eventually([&] { return first_aborted.load(); }));
  EXPECT_EQ(mutex.waiting(), 1u);
  held->release();
  ASSERT_TRUE(eventually([&] { return second_ran.load(); }));
  EXPECT_FALSE(first_ran);
}

TEST(Semaphore, CancelledHeadNoLongerHoldsBackSmallerRequests) {
  Runtime runtime(RuntimeOptions{.worker_threads = 2});
  Semaphore semaphore(2);
  auto taken = semaphore.try_acquire(1);  // one permit left
  std::atomic<bool> big_done = false;
  std::atomic<bool> small_done = false;
  auto big = runtime.spawn_cancellable([&]() -> asio::awaitable<void> {
    try {
      auto permit = co_await semaphore.acquire(2);
    } catch (const asio::system_error&) {
    }
    big_done = true;
  });
  ASSERT_TRUE(eventually([&] { return semaphore.waiting() == 1; }));
  runtime.spawn([&]() -> asio::awaitable<void> {
    auto permit = co_await semaphore.acquire(1);
    small_done = true;
  });
  ASSERT_TRUE(eventually([&] { return semaphore.waiting() == 2; }));
  EXPECT_FALSE(small_done) << "a later small request must queue behind the head";
  big.cancel();
  ASSERT_TRUE(eventually([&] { return small_done.load() && big_done.load(); }));
  ASSERT_TRUE(eventually([&] { return semaphore.available_permits() == 1; }));
}

TEST(Semaphore, CloseWakesWaitersAndRefusesNewRequests) {
  Runtime runtime(RuntimeOptions{.worker_threads = 2});
  Semaphore semaphore(1);
  auto held = semaphore.try_acquire();
  std::atomic<int> closed_answers = 0;
  for (int i = 0; i < 3; ++i) {
    runtime.spawn([&]() -> asio::awaitable<void> {
      auto permit = co_await semaphore.acquire();
      if (!permit) ++closed_answers;
    });
  }
  ASSERT_TRUE(eventually([&] { return semaphore.waiting() == 3; }));
  semaphore.close();
  ASSERT_TRUE(eventually([&] { return closed_answers == 3; }));
  EXPECT_FALSE(block_on(runtime, [&] { return semaphore.acquire(); }).has_value());
  EXPECT_FALSE(semaphore.try_acquire());
  held->release();
  EXPECT_EQ(semaphore.available_permits(), 1u) << "permits held at close are still given back";
}

TEST(Semaphore, PermitMovedAwayReleasesExactlyOnce) {
  Semaphore semaphore(3);
  {
    auto permit = semaphore.try_acquire(2);
    ASSERT_TRUE(permit);
    SemaphorePermit moved = std::move(*permit);
    SemaphorePermit again;
    again = std::move(moved);
    EXPECT_EQ(semaphore.available_permits(), 1u);
  }
  EXPECT_EQ(semaphore.available_permits(), 3u);
  auto forgotten = semaphore.try_acquire(1);
  forgotten->forget();
  EXPECT_EQ(semaphore.available_permits(), 2u);
}

TEST(RwLock, ReadersShareAndWriterWaitsForThem) {
  Runtime runtime(RuntimeOptions{.worker_threads = 4});
  RwLock lock;
  auto first = lock.try_read();
  auto second = lock.try_read();
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(lock.try_write());
  std::atomic<bool> wrote = false;
  runtime.spawn([&]() -> asio::awaitable<void> {
    auto guard = co_await lock.write();
    wrote = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(wrote);
  first->release();
  EXPECT_FALSE(wrote);
  second->release();
  ASSERT_TRUE(eventually([&] { return wrote.load(); }));
}

TEST(RwLock, WaitingWriterHoldsBackLaterReadersInOrder) {
  Runtime runtime(RuntimeOptions{.worker_threads = 4});
  RwLock lock;
  auto reader = lock.try_read();
  Log log;
  std::atomic<int> done = 0;
  auto spawn_writer = [&](std::string name) {
    runtime.spawn([&, name]() -> asio::awaitable<void> {
      auto guard = co_await lock.write();
      log.add(name);
      ++done;
    });
  };
  auto spawn_reader = [&](std::string name) {
    runtime.spawn([&, name]() -> asio::awaitable<void> {
      auto guard = co_await lock.read();
      log.add(name);
      ++done;
    });
  };
  spawn_writer("w1");
  ASSERT_TRUE(eventually([&] { return lock.waiting() == 1; }));
  EXPECT_FALSE(lock.try_read()) << "a reader arriving after a waiting writer must wait";
  spawn_reader("r1");
  ASSERT_TRUE(eventually([&] { return lock.waiting() == 2; }));
  spawn_writer("w2");
  ASSERT_TRUE(eventually([&] { return lock.waiting() == 3; }));
  EXPECT_EQ(done, 0);
  reader->release();
  ASSERT_TRUE(eventually([&] { return done == 3; }));
  EXPECT_EQ(log.snapshot(), (std::vector<std::string>{"w1", "r1", "w2"}));
}

TEST(RwLock, OwnedGuardOutlivesTheLockObject) {
  std::optional<WriteGuard> guard;
  {
    RwLock lock;
    guard = lock.try_write();
    ASSERT_TRUE(guard);
  }
  EXPECT_TRUE(guard->held());
  guard->release();
  EXPECT_FALSE(guard->held());
}

}  // namespace
}  // namespace ondrel::runtime
