#include "core/runtime/cancellation_token.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "core/runtime/wait_node.hpp"

namespace ondrel::runtime {
namespace detail {

struct TokenState {
  std::atomic<bool> cancelled{false};
  std::mutex mutex;
  std::vector<std::shared_ptr<WaitNode>> waiters;
  std::vector<std::weak_ptr<TokenState>> children;

  void cancel() {
    std::vector<std::shared_ptr<WaitNode>> waiting;
    std::vector<std::weak_ptr<TokenState>> kids;
    {
      std::lock_guard lock(mutex);
      if (cancelled.exchange(true)) return;
      waiting.swap(waiters);
      kids.swap(children);
    }
    for (auto& node : waiting) node->resume({});
    for (auto& kid : kids) {
      if (auto child = kid.lock()) child->cancel();
    }
  }

  void withdraw(const std::shared_ptr<WaitNode>& node) {
    bool found = false;
    {
      std::lock_guard lock(mutex);
      auto it = std::find(waiters.begin(), waiters.end(), node);
      if (it != waiters.end()) {
        waiters.erase(it);
        found = true;
      }
    }
    if (found) node->resume(cancelled_code());
  }
};

}  // namespace detail

CancellationToken::CancellationToken() : state_(std::make_shared<detail::TokenState>()) {}

void CancellationToken::cancel() const { state_->cancel(); }

bool CancellationToken::is_cancelled() const noexcept { return state_->cancelled.load(); }

CancellationToken CancellationToken::child() const {
  auto child = std::make_shared<detail::TokenState>();
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->cancelled.load()) {
      // Forget children that are gone so a long-lived parent does not grow without bound.
      std::erase_if(state_->children, [](const auto& weak) { return weak.expired(); });
      state_->children.push_back(child);
      return CancellationToken(std::move(child));
    }
  }
  child->cancelled.store(true);
  return CancellationToken(std::move(child));
}

asio::awaitable<void> CancellationToken::cancelled() const {
  auto node = std::make_shared<detail::WaitNode>();
  {
    std::lock_guard lock(state_->mutex);
    if (state_->cancelled.load()) co_return;
    state_->waiters.push_back(node);
  }
  std::weak_ptr<detail::TokenState> weak = state_;
  UniqueFunction<void()> on_cancel = [weak, node] {
    if (auto state = weak.lock()) state->withdraw(node);
  };
  // Named, not a temporary inside the co_await: g++ 12 mishandles temporaries there.
  auto waiting = detail::wait_on(node, std::move(on_cancel));
  const auto code = co_await std::move(waiting);
  if (code) detail::throw_cancelled();
}

}  // namespace ondrel::runtime
