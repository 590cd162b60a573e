#pragma once
// The one suspension mechanism under every primitive of this folder. A waiting task parks a
// WaitNode in the primitive's queue and is suspended without holding a thread; whoever grants
// the wait (from any thread) resumes it, and the task continues on its own executor.
//
// Tasks run on strands (Runtime::spawn), so a task's cancellation slot is only ever emitted and
// cleared on that strand; the node itself is safe to resume from any thread.

#include <memory>
#include <mutex>
#include <system_error>

#include <asio/awaitable.hpp>

#include "core/runtime/unique_function.hpp"

namespace ondrel::runtime::detail {

class WaitNode {
 public:
  // Completes the wait with `code`; only the first call counts. Answers whether it was the first.
  bool resume(std::error_code code);

  // Called by wait_on once the task is suspended: the resumer posts the task's continuation.
  void arm(UniqueFunction<void(std::error_code)> resumer);

 private:
  std::mutex mutex_;
  bool done_ = false;
  std::error_code result_;
  UniqueFunction<void(std::error_code)> resumer_;
};

// The code a waiter is resumed with when its task was cancelled while it waited.
std::error_code cancelled_code() noexcept;
// The code a waiter is resumed with when the primitive was closed under it.
std::error_code closed_code() noexcept;

// Suspends the calling task until `node` is resumed and answers the code it was resumed with.
// When the task is cancelled meanwhile, `on_cancel` runs on the task's strand: it must withdraw the
// node if it is still queued and resume it with cancelled_code(); a node already granted is left
// alone, so a grant is never lost.
asio::awaitable<std::error_code> wait_on(std::shared_ptr<WaitNode> node, UniqueFunction<void()> on_cancel);

// Throws the error an Asio operation throws when its task was cancelled.
[[noreturn]] void throw_cancelled();

}  // namespace ondrel::runtime::detail
