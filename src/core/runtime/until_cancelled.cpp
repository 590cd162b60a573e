#include "core/runtime/until_cancelled.hpp"

#include <memory>

#include "core/runtime/wait_node.hpp"

namespace ondrel::runtime {

asio::awaitable<void> until_cancelled(CancelToken token) {
  auto node = std::make_shared<detail::WaitNode>();
  const auto subscription = token.subscribe([node] { node->resume({}); });
  if (subscription == 0) co_return;  // already cancelled
  // Withdrawn only while the callback still waits: one that has run (or is running) has resumed
  // the node, and that grant must not be lost.
  UniqueFunction<void()> on_cancel = [token, subscription, node] {
    if (token.unsubscribe(subscription)) node->resume(detail::cancelled_code());
  };
  // Named, not a temporary inside the co_await: g++ 12 mishandles temporaries there.
  auto waiting = detail::wait_on(node, std::move(on_cancel));
  const auto code = co_await std::move(waiting);
  if (code) detail::throw_cancelled();
}

}  // namespace ondrel::runtime
