#include "core/runtime/semaphore.hpp"

#include <algorithm>
#include <cassert>
#include <list>
#include <mutex>
#include <vector>

#include "core/runtime/wait_node.hpp"

namespace ondrel::runtime {
namespace detail {

struct SemaphoreState {
  struct Waiter {
    std::shared_ptr<WaitNode> node;
    std::size_t count;
  };

  mutable std::mutex mutex;
  std::size_t available = 0;
  bool closed = false;
  std::list<Waiter> queue;

  // Grants head waiters while enough permits are free. Called with the mutex held; the nodes are
  // resumed by the caller after unlocking.
  void grant_locked(std::vector<std::shared_ptr<WaitNode>>& granted) {
    while (!queue.empty() && queue.front().count <= available) {
      available -= queue.front().count;
      granted.push_back(std::move(queue.front().node));
      queue.pop_front();
    }
  }

  void release(std::size_t count) {
    std::vector<std::shared_ptr<WaitNode>> granted;
    {
      std::lock_guard lock(mutex);
      available += count;
      grant_locked(granted);
    }
    for (auto& node : granted) node->resume({});
  }

  // A cancelled waiter leaves the queue; the ones behind it may now fit.
  void withdraw(const std::shared_ptr<WaitNode>& node) {
    std::vector<std::shared_ptr<WaitNode>> granted;
    bool found = false;
    {
      std::lock_guard lock(mutex);
      auto it = std::find_if(queue.begin(), queue.end(), [&](const Waiter& w) { return w.node == node; });
      if (it != queue.end()) {
        queue.erase(it);
        found = true;
        grant_locked(granted);
      }
    }
    if (found) node->resume(cancelled_code());
    for (auto& other : granted) other->resume({});
  }
};

}  // namespace detail

SemaphorePermit::SemaphorePermit(SemaphorePermit&& other) noexcept
    : state_(std::move(other.state_)), count_(std::exchange(other.count_, 0)) {}

SemaphorePermit& SemaphorePermit::operator=(SemaphorePermit&& other) noexcept {
  if (this != &other) {
    release();
    state_ = std::move(other.state_);
    count_ = std::exchange(other.count_, 0);
  }
  return *this;
}

SemaphorePermit::~SemaphorePermit() { release(); }

void SemaphorePermit::release() noexcept {
  if (count_ != 0 && state_) state_->release(count_);
  count_ = 0;
  state_.reset();
}

void SemaphorePermit::forget() noexcept {
  count_ = 0;
  state_.reset();
}

Semaphore::Semaphore(std::size_t permits) : state_(std::make_shared<detail::SemaphoreState>()) {
  assert(permits <= max_permits);
  state_->available = permits;
}

asio::awaitable<Expected<SemaphorePermit, SemaphoreClosed>> Semaphore::acquire(std::size_t count) {
  assert(count >= 1 && count <= max_permits);
  auto node = std::make_shared<detail::WaitNode>();
  {
    std::lock_guard lock(state_->mutex);
    if (state_->closed) co_return Unexpected(SemaphoreClosed{});
    if (state_->queue.empty() && state_->available >= count) {
      state_->available -= count;
      co_return SemaphorePermit(state_, count);
    }
    state_->queue.push_back({node, count});
  }
  std::weak_ptr<detail::SemaphoreState> weak = state_;
  UniqueFunction<void()> on_cancel = [weak, node] {
    if (auto state = weak.lock()) state->withdraw(node);
  };
  // Named, not a temporary inside the co_await: g++ 12 mishandles temporaries there.
  auto waiting = detail::wait_on(node, std::move(on_cancel));
  const auto code = co_await std::move(waiting);
  if (code == detail::closed_code()) co_return Unexpected(SemaphoreClosed{});
  if (code) detail::throw_cancelled();
  co_return SemaphorePermit(state_, count);
}

std::optional<SemaphorePermit> Semaphore::try_acquire(std::size_t count) {
  std::lock_guard lock(state_->mutex);
  if (state_->closed || !state_->queue.empty() || state_->available < count) return std::nullopt;
  state_->available -= count;
  return SemaphorePermit(state_, count);
}

void Semaphore::add_permits(std::size_t count) { state_->release(count); }

void Semaphore::close() {
  std::list<detail::SemaphoreState::Waiter> waiters;
  {
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    waiters.swap(state_->queue);
  }
  for (auto& waiter : waiters) waiter.node->resume(detail::closed_code());
}

bool Semaphore::is_closed() const {
  std::lock_guard lock(state_->mutex);
  return state_->closed;
}

std::size_t Semaphore::available_permits() const {
  std::lock_guard lock(state_->mutex);
  return state_->available;
}

std::size_t Semaphore::waiting() const {
  std::lock_guard lock(state_->mutex);
  return state_->queue.size();
}

}  // namespace ondrel::runtime
