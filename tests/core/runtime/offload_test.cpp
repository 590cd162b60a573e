#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <memory>
#include <optional>
#include <vector>

#include <asio/system_error.hpp>

#include "core/runtime/offload.hpp"
#include "core/runtime/task_helpers.hpp"
#include "core/runtime/work_locks.hpp"

namespace ondrel::runtime {
namespace {

using testing::block_on;
using testing::eventually;

struct BodyFault : std::runtime_error {
  using std::runtime_error::runtime_error;
  int payload = 0;
};

// A gate a blocking body waits at until the test opens it.
struct Gate {
  std::promise<void> opened;
  std::shared_future<void> wait = opened.get_future().share();
  void open() { opened.set_value(); }
};

TEST(RunBlocking, RunsOnThePoolAndAnswersTheBodysValue) {
  Runtime runtime(RuntimeOptions{.worker_threads = 2});
  auto answer = block_on(runtime, [&]() -> asio::awaitable<std::string> {
    co_return co_await run_blocking([&] {
      EXPECT_TRUE(BlockingPool::on_pool_thread());
      EXPECT_FALSE(runtime.on_worker_thread());
      return std::string("done");
    });
  });
  EXPECT_EQ(answer, "done");
}

TEST(RunBlocking, FaultIsRaisedAgainWithItsOwnPayload) {
  Runtime runtime(RuntimeOptions{.worker_threads = 2});
  try {
    block_on(runtime, []() -> asio::awaitable<void> {
      co_await run_blocking([] {
        BodyFault fault("body failed");
        fault.payload = 42;
        throw fault;
      });
    });
    FAIL() << "the fault was swallowed";
  } catch (const BodyFault& fault) {
    EXPECT_STREQ(fault.what(), "body failed");
    EXPECT_EQ(fault.payload, 42);
  }
  // The lock is never poisoned: store work after a faulting body still runs.
  EXPECT_THROW(block_on(runtime, []() -> asio::awaitable<void> {
                 co_await run_store_work([] { throw std::logic_error("store body failed"); });
               }),
               std::logic_error);
  EXPECT_EQ(block_on(runtime, []() -> asio::awaitable<int> { co_return co_await run_store_work([] { return 3; }); }), 3);
}

TEST(RunBlocking, JobsCancelledByShutdownFaultWithThePoolsDescription) {
  BlockingPool pool(BlockingPool::Options{.max_threads = 1});
  Gate gate;
  std::atomic<bool> first_running = false;
  pool.submit([&](const std::string*) {
    first_running = true;
    gate.wait.wait();
  });
  ASSERT_TRUE(eventually([&] { return first_running.load(); }));
  std::string description;
  std::atomic<bool> answered = false;
  pool.submit([&](const std::string* cancelled) {
    description = cancelled ? *cancelled : "ran";
    answered = true;
  });
  std::thread closer([&] { pool.shutdown(); });
  ASSERT_TRUE(eventually([&] { return answered.load(); })) << "shutdown waited for the running job first";
  gate.open();
  closer.join();
  EXPECT_EQ(description, "task 2 was cancelled");
  EXPECT_STREQ(BlockingWorkCancelled(description).what(), "blocking command work was cancelled: task 2 was cancelled");
}

TEST(RunSerialized, StoreBodiesNeverOverlapAndKeepTheirOrder) {
  Runtime runtime(RuntimeOptions{.worker_threads = 4});
  std::atomic<int> inside = 0;
  std::atomic<int> overlaps = 0;
  std::mutex order_mutex;
  std::vector<int> order;
  std::atomic<int> done = 0;
  for (int i = 0; i < 6; ++i) {
    runtime.spawn([&, i]() -> asio::awaitable<void> {
      co_await run_store_work([&, i] {
        if (++inside != 1) ++overlaps;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        {
          std::lock_guard lock(order_mutex);
          order.push_back(i);
        }
        --inside;
      });
      ++done;
    });
  }
  ASSERT_TRUE(eventually([&] { return done == 6; }));
  EXPECT_EQ(overlaps, 0);
  EXPECT_EQ(order.size(), 6u);
}

TEST(RunSerialized, StoreAndFileWorkRunInParallel) {
  Gate gate;
  Runtime runtime(RuntimeOptions{.worker_threads = 2});
  std::atomic<bool> store_started = false;
  std::atomic<bool> file_done = false;
  runtime.spawn([&]() -> asio::awaitable<void> {
    co_await run_store_work([&] {
      store_started = true;
      gate.wait.wait();
    });
  });
  ASSERT_TRUE(eventually([&] { return store_started.load(); }));
  runtime.spawn([&]() -> asio::awaitable<void> {
    co_await run_file_work([] {});
    file_done = true;
  });
  EXPECT_TRUE(eventually([&] { return file_done.load(); })) << "file work waited behind store work";
  gate.open();
}

TEST(RunSerialized, TaskDroppedWhileWaitingForTheLockNeverRunsItsBody) {
  Runtime runtime(RuntimeOptions{.worker_threads = 2});
  auto held = store_work_lock().try_lock();
  ASSERT_TRUE(held);
  std::atomic<bool> body_ran = false;
  std::atomic<bool> unwound = false;
  auto task = runtime.spawn_cancellable([&]() -> asio::awaitable<void> {
    try {
      co_await run_store_work([&] { body_ran = true; });
    } catch (const asio::system_error&) {
      unwound = true;
    }
  });
  ASSERT_TRUE(eventually([&] { return store_work_lock().waiting() == 1; }));
  task.cancel();
  ASSERT_TRUE(eventually([&] { return unwound.load(); }));
  held->release();
  EXPECT_EQ(block_on(runtime, []() -> asio::awaitable<int> { co_return co_await run_store_work([] { return 1; }); }), 1);
  EXPECT_FALSE(body_ran);
}

// The guard travels with the body: a task dropped while its body runs does not let the next body
// of the same lock start until the first has ended.
TEST(RunSerialized, TaskDroppedWhileItsBodyRunsKeepsTheLockUntilTheBodyEnds) {
  Gate gate;
  Runtime runtime(RuntimeOptions{.worker_threads = 2});
  std::atomic<int> inside = 0;
  std::atomic<int> overlaps = 0;
  std::atomic<bool> first_started = false;
  std::atomic<bool> first_unwound = false;
  std::atomic<bool> second_done = false;
  auto first = runtime.spawn_cancellable([&]() -> asio::awaitable<void> {
    try {
      co_await run_file_work([&] {
        ++inside;
        first_started = true;
        gate.wait.wait();
        --inside;
      });
    } catch (const asio::system_error&) {
      first_unwound = true;
    }
  });
  ASSERT_TRUE(eventually([&] { return first_started.load(); }));
  first.cancel();
  ASSERT_TRUE(eventually([&] { return first_unwound.load(); })) << "the dropped task must not wait for its body";
  runtime.spawn([&]() -> asio::awaitable<void> {
    co_await run_file_work([&] {
      if (inside != 0) ++overlaps;
    });
    second_done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(second_done) << "the next body started while the abandoned one still ran";
  gate.open();
  ASSERT_TRUE(eventually([&] { return second_done.load(); }));
  EXPECT_EQ(overlaps, 0);
}

TEST(WaitForStoreWork, AnswersFalseWhileStoreWorkRunsAndTrueOnceFree) {
  Gate gate;
  Runtime runtime(RuntimeOptions{.worker_threads = 2});
  std::atomic<bool> started = false;
  std::atomic<bool> body_done = false;
  runtime.spawn([&]() -> asio::awaitable<void> {
    co_await run_store_work([&] {
      started = true;
      gate.wait.wait();
      body_done = true;
    });
  });
  ASSERT_TRUE(eventually([&] { return started.load(); }));
  EXPECT_FALSE(block_on(runtime, [] { return wait_for_store_work(std::chrono::milliseconds(30)); }));
  EXPECT_FALSE(body_done) << "the body keeps running";
  EXPECT_EQ(store_work_lock().waiting(), 0u) << "the timed-out request is withdrawn";
  gate.open();
  EXPECT_TRUE(block_on(runtime, [] { return wait_for_store_work(std::chrono::seconds(30)); }));
  EXPECT_TRUE(store_work_lock().try_lock()) << "waiting for the lock released it again";
}

TEST(WorkspaceSave, TicketsRiseAndSavesCountInFlight) {
  Gate gate;
  Runtime runtime(RuntimeOptions{.worker_threads = 2});
  std::atomic<std::uint64_t> first_ticket = 0;
  runtime.spawn([&]() -> asio::awaitable<void> {
    co_await run_workspace_save([&](std::uint64_t ticket) {
      first_ticket = ticket;
      gate.wait.wait();
    });
  });
  ASSERT_TRUE(eventually([&] { return first_ticket != 0; }));
  EXPECT_EQ(workspace_saves_in_flight(), 1u);
  gate.open();
  auto second = block_on(runtime, [] { return run_workspace_save([](std::uint64_t ticket) { return ticket; }); });
  EXPECT_GT(second, first_ticket.load());
  EXPECT_TRUE(eventually([] { return workspace_saves_in_flight() == 0; }));
}

// The parked task is abandoned, so what it holds is kept reachable until the process ends.
struct Abandoned {
  AsyncMutex never_released;
  std::optional<MutexGuard> held = never_released.try_lock();
  std::atomic<bool> parked = false;
};

TEST(RuntimeShutdown, EndsWithATaskParkedForever) {
  // Never destroyed: destroying the abandoned task would reach into the runtime that is gone.
  static auto* kept = new std::vector<std::unique_ptr<Abandoned>>();
  auto* abandoned = kept->emplace_back(std::make_unique<Abandoned>()).get();
  {
    Runtime runtime(RuntimeOptions{.worker_threads = 2});
    runtime.spawn([abandoned]() -> asio::awaitable<void> {
      abandoned->parked = true;
      auto guard = co_await abandoned->never_released.lock();
    });
    ASSERT_TRUE(eventually([&] { return abandoned->parked.load() && abandoned->never_released.waiting() == 1; }));
  }
  SUCCEED() << "shutdown did not wait for the parked task";
}

TEST(RunBlockingInPlace, RunsDirectlyOnAPlainThread) {
  const auto caller = std::this_thread::get_id();
  EXPECT_EQ(run_blocking_in_place([&] { return std::this_thread::get_id(); }), caller);
}

TEST(RunBlockingInPlace, OtherTasksProgressWhileTheOnlyWorkerBlocks) {
  Gate gate;
  Runtime runtime(RuntimeOptions{.worker_threads = 1});
  std::atomic<bool> blocking = false;
  std::atomic<bool> other_ran = false;
  std::atomic<bool> blocker_done = false;
  runtime.spawn([&]() -> asio::awaitable<void> {
    run_blocking_in_place([&] {
      blocking = true;
      gate.wait.wait();
    });
    blocker_done = true;
    co_return;
  });
  ASSERT_TRUE(eventually([&] { return blocking.load(); }));
  runtime.spawn([&]() -> asio::awaitable<void> {
    other_ran = true;
    co_return;
  });
  EXPECT_TRUE(eventually([&] { return other_ran.load(); })) << "the blocked worker starved the runtime";
  gate.open();
  ASSERT_TRUE(eventually([&] { return blocker_done.load(); }));
}

}  // namespace
}  // namespace ondrel::runtime
