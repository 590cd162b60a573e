#pragma once
// Deadlines and cancellation for every network operation of the client. A CancelToken may be
// triggered from any thread; the operation then stops and its connection is marked broken.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace pgwire {

using Clock = std::chrono::steady_clock;

class CancelToken {
 public:
  CancelToken() = default;  // a token that is never cancelled
  static CancelToken make();

  void cancel() const;
  bool cancelled() const;
  bool can_cancel() const { return state_ != nullptr; }

  // Runs `callback` once when the token is cancelled (at once if it already is). The returned id
  // removes it again; ids are never 0.
  std::uint64_t subscribe(std::function<void()> callback) const;
  void unsubscribe(std::uint64_t id) const;

 private:
  struct State {
    std::mutex mutex;
    bool cancelled = false;
    std::uint64_t next_id = 1;
    std::unordered_map<std::uint64_t, std::function<void()>> callbacks;
  };
  std::shared_ptr<State> state_;
};

struct Limits {
  Clock::time_point deadline = Clock::time_point::max();
  CancelToken cancel;

  static Limits within(Clock::duration d, CancelToken token = {}) { return Limits{Clock::now() + d, std::move(token)}; }
};

}  // namespace pgwire
