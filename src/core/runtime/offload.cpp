#include "core/runtime/offload.hpp"

#include <atomic>
#include <chrono>
#include <thread>

#include "core/runtime/current_runtime.hpp"
#include "core/runtime/runtime.hpp"

namespace ondrel::runtime {

std::string blocking_cancelled_message(std::string_view description) {
  std::string text = "blocking command work was cancelled: ";
  text.append(description);
  return text;
}

BlockingPool& current_blocking_pool() {
  if (auto* runtime = current_runtime()) return runtime->blocking_pool();
  // Never destroyed: blocking work may still finish while the process ends.
  static auto* fallback = new BlockingPool();
  return *fallback;
}

namespace detail {

struct WorkerStandIn::Impl {
  std::atomic<bool> done{false};
  std::thread thread;
};

WorkerStandIn::WorkerStandIn() {
  auto* runtime = current_runtime();
  if (runtime == nullptr || !runtime->on_worker_thread()) return;
  impl_ = new Impl();
  auto* context = &runtime->context();
  impl_->thread = std::thread([impl = impl_, context, runtime] {
    CurrentRuntimeScope scope(runtime);
    while (!impl->done.load() && !context->stopped()) context->run_one_for(std::chrono::milliseconds(20));
  });
}

WorkerStandIn::~WorkerStandIn() {
  if (impl_ == nullptr) return;
  impl_->done.store(true);
  impl_->thread.join();
  delete impl_;
}

bool WorkerStandIn::active() const noexcept { return impl_ != nullptr; }

}  // namespace detail
}  // namespace ondrel::runtime
