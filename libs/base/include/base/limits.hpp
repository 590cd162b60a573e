#pragma once
// The one vocabulary for "how long may this take and who may stop it", shared by the wire
// clients, the runtime and the features: a Deadline, a CancelToken and Limits that carry both.
// Nothing here does I/O or knows an event loop; drivers turn a token's callback into whatever
// stops their pending operation.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace ondrel {

using Clock = std::chrono::steady_clock;

// An instant on the monotonic clock, or "never" (also what adding a limit to now gives when the
// sum would overflow).
class Deadline {
 public:
  static Deadline never() noexcept { return Deadline(); }
  static Deadline at(Clock::time_point instant) noexcept;
  // Now plus `limit`; never when that would overflow. A negative limit is already expired.
  static Deadline after(Clock::duration limit) noexcept;
  // Whichever of the two comes first.
  static Deadline earliest(Deadline a, Deadline b) noexcept;

  bool is_never() const noexcept { return never_; }
  // Clock::time_point::max() for never, so timers can take it as it is.
  Clock::time_point instant() const noexcept { return never_ ? Clock::time_point::max() : instant_; }
  bool expired() const noexcept { return !never_ && Clock::now() >= instant_; }
  // Zero once expired; Clock::duration::max() for never.
  Clock::duration remaining() const noexcept;

  friend bool operator==(const Deadline&, const Deadline&) = default;

 private:
  Deadline() noexcept = default;
  bool never_ = true;
  Clock::time_point instant_{};
};

// A cancellation flag that may be set from any thread. Copies share one flag. Callbacks run once,
// on the thread that cancels (or at once, on the subscribing thread, if the token already is
// cancelled), so they must be short and must not block: post real work to an executor. A child
// token is cancelled with its parent; cancelling a child leaves the parent alone.
class CancelToken {
 public:
  using SubscriptionId = std::uint64_t;

  CancelToken();

  // Idempotent; runs every subscribed callback and cancels every child.
  void cancel() const;
  bool is_cancelled() const noexcept;
  CancelToken child() const;

  // Runs `callback` once when the token is cancelled. The id (never 0) withdraws it again; 0 is
  // answered when the callback already ran because the token was cancelled.
  SubscriptionId subscribe(std::function<void()> callback) const;
  // True when the callback was still waiting and will now never run; false when it has run, is
  // running on another thread, or the id is unknown.
  bool unsubscribe(SubscriptionId id) const;

  // Two tokens are the same when they share one flag.
  friend bool operator==(const CancelToken& a, const CancelToken& b) noexcept { return a.state_ == b.state_; }

 private:
  struct State;
  explicit CancelToken(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// What every network and database operation takes.
struct Limits {
  Deadline deadline = Deadline::never();
  CancelToken cancel;

  static Limits within(Clock::duration limit, CancelToken token = {}) {
    return Limits{Deadline::after(limit), std::move(token)};
  }
  static Limits until(Deadline deadline, CancelToken token = {}) { return Limits{deadline, std::move(token)}; }
  // The same token with the earlier of the two deadlines: a step inside a larger operation.
  Limits narrowed(Clock::duration limit) const {
    return Limits{Deadline::earliest(deadline, Deadline::after(limit)), cancel};
  }
};

}  // namespace ondrel
