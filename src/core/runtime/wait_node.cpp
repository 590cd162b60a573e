#include "core/runtime/wait_node.hpp"

#include <asio/associated_cancellation_slot.hpp>
#include <asio/associated_executor.hpp>
#include <asio/cancellation_type.hpp>
#include <asio/async_result.hpp>
#include <asio/error.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/system_error.hpp>
#include <asio/use_awaitable.hpp>

namespace ondrel::runtime::detail {

bool WaitNode::resume(std::error_code code) {
  UniqueFunction<void(std::error_code)> resumer;
  {
    std::lock_guard lock(mutex_);
    if (done_) return false;
    done_ = true;
    result_ = code;
    resumer = std::move(resumer_);
  }
  if (resumer) resumer(code);
  return true;
}

void WaitNode::arm(UniqueFunction<void(std::error_code)> resumer) {
  std::error_code early;
  {
    std::lock_guard lock(mutex_);
    if (!done_) {
      resumer_ = std::move(resumer);
      return;
    }
    early = result_;
  }
  resumer(early);
}

std::error_code cancelled_code() noexcept { return asio::error::operation_aborted; }
std::error_code closed_code() noexcept { return asio::error::shut_down; }

void throw_cancelled() { throw asio::system_error(asio::error::operation_aborted); }

asio::awaitable<std::error_code> wait_on(std::shared_ptr<WaitNode> node, UniqueFunction<void()> on_cancel) {
  std::error_code code;
  auto initiation = [](auto handler, std::shared_ptr<WaitNode> node, UniqueFunction<void()> on_cancel) {
    auto slot = asio::get_associated_cancellation_slot(handler);
    auto executor = asio::get_associated_executor(handler);
    if (slot.is_connected()) {
      slot.assign([on_cancel = std::move(on_cancel)](asio::cancellation_type type) mutable {
        if (type != asio::cancellation_type::none) on_cancel();
      });
    }
    // Untracked on purpose: the runtime keeps its workers alive itself, and at shutdown a task
    // parked forever must not keep them from ending.
    node->arm([handler = std::move(handler), executor, slot](std::error_code result) mutable {
      // Always posted: the granting thread may hold the primitive's lock, and the continuation
      // must run on the task's own strand.
      asio::post(executor, [handler = std::move(handler), slot, result]() mutable {
        if (slot.is_connected()) slot.clear();
        std::move(handler)(result);
      });
    });
  };
  auto token = asio::redirect_error(asio::use_awaitable, code);
  co_await asio::async_initiate<decltype(token), void(std::error_code)>(initiation, token, std::move(node),
                                                                         std::move(on_cancel));
  co_return code;
}

}  // namespace ondrel::runtime::detail
