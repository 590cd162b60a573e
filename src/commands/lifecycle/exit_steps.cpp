#include "commands/lifecycle/exit_steps.hpp"

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "core/connections/connection_manager.hpp"
#include "core/runtime/runtime.hpp"
#include "core/runtime/work_locks.hpp"
#include "core/store/profile_store_state.hpp"

namespace ondrel::commands {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kWorkspaceSaveWait{3500};
constexpr std::chrono::milliseconds kWorkspaceSavePoll{5};
constexpr std::chrono::milliseconds kStoreWorkWait{3500};

// Counts the steps still running; the main thread waits on it with the limit.
class StepsLeft {
 public:
  explicit StepsLeft(std::size_t count) : left_(count) {}
  void one_done() {
    {
      std::lock_guard lock(mutex_);
      if (left_ > 0) --left_;
    }
    changed_.notify_all();
  }
  bool wait_all(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return left_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t left_;
};

// Counts the step done however it ends: finished, faulted or cancelled.
struct StepDone {
  std::shared_ptr<StepsLeft> steps;
  ~StepDone() { steps->one_done(); }
};

asio::awaitable<void> run_step(ExitStep step, CommandContext context, std::shared_ptr<StepsLeft> steps) {
  StepDone done{std::move(steps)};
  try {
    co_await step(context);
  } catch (...) {
    // A step that fails or is abandoned at the limit must not stop the exit.
  }
}

// The last tab-state saves of the page are waited for, then the store work queued behind them.
asio::awaitable<void> wait_for_workspace_saves(const CommandContext&) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  const auto deadline = Clock::now() + kWorkspaceSaveWait;
  while (runtime::workspace_saves_in_flight() != 0 && Clock::now() < deadline) {
    timer.expires_after(kWorkspaceSavePoll);
    co_await timer.async_wait(asio::use_awaitable);
  }
  co_await runtime::wait_for_store_work(kStoreWorkWait);
}

// The short duration form: "3.5s", "2s", "250ms".
std::string short_duration(std::chrono::milliseconds limit) {
  const auto ms = limit.count();
  if (ms < 1000) return std::to_string(ms) + "ms";
  std::string text = std::to_string(ms / 1000);
  if (auto fraction = ms % 1000; fraction != 0) {
    std::string digits = std::to_string(fraction);
    digits.insert(0, 3 - digits.size(), '0');
    while (digits.back() == '0') digits.pop_back();
    text += "." + digits;
  }
  return text + "s";
}

// Only a store that is already there is checkpointed: the exit never waits for one still opening.
void checkpoint_store(const CommandContext& context) {
  if (context.states == nullptr) return;
  const auto* profiles = context.states->find<store::ProfileStoreState>();
  if (profiles == nullptr) return;
  if (auto store = profiles->store_for_exit()) (void)store->checkpoint();
}

}  // namespace

bool handle_exit_requested(const CommandContext& context) {
  const auto* manager =
      context.states != nullptr ? context.states->find<connections::ConnectionManager>() : nullptr;
  // Without a gate nothing could ever approve the quit, so the exit is not held up.
  if (manager == nullptr) return false;
  if (manager->shutdown_gate().state() == connections::GateState::quit_approved) return false;
  if (context.app != nullptr) (void)context.app->emit(kExitEventName, Json(nullptr));
  return true;
}

std::vector<ExitStep> default_exit_steps() { return {ExitStep(wait_for_workspace_saves)}; }

void run_exit_steps(const CommandContext& context) { run_exit_steps(context, default_exit_steps()); }

void run_exit_steps(const CommandContext& context, std::vector<ExitStep> steps, std::chrono::milliseconds limit) {
  if (context.runtime != nullptr && !steps.empty()) {
    auto left = std::make_shared<StepsLeft>(steps.size());
    std::vector<runtime::TaskCanceller> running;
    running.reserve(steps.size());
    // Every step runs as its own task, so a slow one never holds up the others.
    for (auto& step : steps) running.push_back(context.runtime->spawn_cancellable(run_step(std::move(step), context, left)));
    if (!left->wait_all(limit)) {
      for (const auto& task : running) task.cancel();
      std::fprintf(stderr, "Ondrel's exit steps did not all finish in %s\n", short_duration(limit).c_str());
    }
  }
  checkpoint_store(context);
}

}  // namespace ondrel::commands
