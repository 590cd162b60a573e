#include "core/runtime/runtime.hpp"

#include <asio/dispatch.hpp>

#include "core/runtime/current_runtime.hpp"

namespace ondrel::runtime {
namespace {
thread_local Runtime* t_current = nullptr;
thread_local const Runtime* t_worker_of = nullptr;
}  // namespace

Runtime* current_runtime() noexcept { return t_current; }

CurrentRuntimeScope::CurrentRuntimeScope(Runtime* runtime) noexcept : previous_(t_current) { t_current = runtime; }
CurrentRuntimeScope::~CurrentRuntimeScope() { t_current = previous_; }

void TaskCanceller::cancel() const {
  if (!shared_) return;
  // The signal belongs to the task's strand; emitting it anywhere else would race the task.
  asio::dispatch(shared_->strand, [shared = shared_] { shared->signal.emit(asio::cancellation_type::terminal); });
}

Runtime::Runtime(RuntimeOptions options)
    : blocking_(options.blocking),
      context_(static_cast<int>(options.worker_threads == 0 ? std::max(2u, std::thread::hardware_concurrency())
                                                            : options.worker_threads)) {
  blocking_.set_runtime(this);
  std::size_t count = options.worker_threads;
  if (count == 0) count = std::max(2u, std::thread::hardware_concurrency());
  work_.emplace(context_.get_executor());
  workers_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    workers_.emplace_back([this] {
      CurrentRuntimeScope scope(this);
      t_worker_of = this;
      context_.run();
      t_worker_of = nullptr;
    });
  }
}

Runtime::~Runtime() { shutdown(); }

bool Runtime::on_worker_thread() const noexcept { return t_worker_of == this; }

void Runtime::shutdown() {
  if (work_) {
    work_.reset();
    blocking_.shutdown();
    // Every spawned task keeps the context busy until it ends; tasks still running or parked now
    // are abandoned and destroyed with the context.
    context_.stop();
    for (auto& worker : workers_) {
      if (worker.joinable()) worker.join();
    }
  }
}

void Runtime::report_fault(std::exception_ptr fault) noexcept {
  if (!fault) return;
  try {
    std::rethrow_exception(fault);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ondrel: task fault: %s\n", error.what());
  } catch (...) {
    std::fputs("ondrel: task fault\n", stderr);
  }
}

}  // namespace ondrel::runtime
