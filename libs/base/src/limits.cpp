#include "base/limits.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace ondrel {

Deadline Deadline::at(Clock::time_point instant) noexcept {
  Deadline deadline;
  if (instant == Clock::time_point::max()) return deadline;
  deadline.never_ = false;
  deadline.instant_ = instant;
  return deadline;
}

Deadline Deadline::after(Clock::duration limit) noexcept {
  const auto now = Clock::now();
  if (limit > Clock::duration::zero() && now.time_since_epoch() > Clock::duration::max() - limit) return never();
  return at(now + limit);
}

Deadline Deadline::earliest(Deadline a, Deadline b) noexcept {
  if (a.never_) return b;
  if (b.never_) return a;
  return a.instant_ <= b.instant_ ? a : b;
}

Clock::duration Deadline::remaining() const noexcept {
  if (never_) return Clock::duration::max();
  const auto left = instant_ - Clock::now();
  return left > Clock::duration::zero() ? left : Clock::duration::zero();
}

struct CancelToken::State {
  std::atomic<bool> cancelled{false};
  std::mutex mutex;
  SubscriptionId next_id = 1;
  std::unordered_map<SubscriptionId, std::function<void()>> callbacks;
  std::vector<std::weak_ptr<State>> children;

  void cancel() {
    std::unordered_map<SubscriptionId, std::function<void()>> to_run;
    std::vector<std::weak_ptr<State>> kids;
    {
      std::lock_guard lock(mutex);
      if (cancelled.exchange(true)) return;
      to_run.swap(callbacks);
      kids.swap(children);
    }
    // Outside the lock: a callback may subscribe, unsubscribe or cancel other tokens.
    for (auto& [id, callback] : to_run) callback();
    for (auto& kid : kids) {
      if (auto child = kid.lock()) child->cancel();
    }
  }
};

CancelToken::CancelToken() : state_(std::make_shared<State>()) {}

void CancelToken::cancel() const { state_->cancel(); }

bool CancelToken::is_cancelled() const noexcept { return state_->cancelled.load(); }

CancelToken CancelToken::child() const {
  auto child = std::make_shared<State>();
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->cancelled.load()) {
      // Forget children that are gone, so a long-lived parent does not grow without bound.
      std::erase_if(state_->children, [](const auto& weak) { return weak.expired(); });
      state_->children.push_back(child);
      return CancelToken(std::move(child));
    }
  }
  child->cancelled.store(true);
  return CancelToken(std::move(child));
}

CancelToken::SubscriptionId CancelToken::subscribe(std::function<void()> callback) const {
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->cancelled.load()) {
      const auto id = state_->next_id++;
      state_->callbacks.emplace(id, std::move(callback));
      return id;
    }
  }
  callback();
  return 0;
}

bool CancelToken::unsubscribe(SubscriptionId id) const {
  if (id == 0) return false;
  std::lock_guard lock(state_->mutex);
  return state_->callbacks.erase(id) == 1;
}

}  // namespace ondrel
