#pragma once
// Racing connection attempts over a host's addresses: the first address starts at once, each
// further one 250 ms after the previous start (or at once when a running attempt was refused or
// timed out), several run together, the first connection wins and every other attempt is
// cancelled. Engine-neutral: the engine supplies the attempt, which opens one connection to one
// address and classifies its own failure.
//
// The race, its attempts and their connections share the caller's executor, which must run them
// one at a time (a single-threaded context or a strand), as the wire clients require anyway. The
// attempts run as coroutines of that executor, not as threads.

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/ip/address.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "base/expected.hpp"
#include "base/limits.hpp"
#include "contracts/error.hpp"
#include "core/address_race/host_addresses.hpp"

namespace ondrel::address_race {

inline constexpr std::chrono::milliseconds kAttemptStagger{250};

// A refused or timed-out address lets the race go on with the next one; any other failure (a
// wrong password, a certificate, an unreachable network) would fail the same way on every
// address, so it ends the race.
bool is_retryable_connect_error(const AppError& error) noexcept;

// One attempt: opens one connection to `address` and answers it, or its already classified error.
// Its limits carry a token the race cancels when the attempt is no longer wanted; an engine's own
// per-connect timeout ends only that attempt (connection_timeout).
template <class Connection>
using Attempt = std::function<asio::awaitable<Expected<Connection, AppError>>(asio::ip::address, Limits)>;

namespace detail {

template <class Connection>
struct RaceState {
  explicit RaceState(asio::any_io_executor executor) : wake(std::move(executor)) {}

  // Results in the order the attempts finished, not yet looked at.
  std::deque<Expected<Connection, AppError>> finished;
  std::size_t running = 0;
  bool over = false;
  // Cancelled to wake the race: by a finished attempt or the caller's token.
  asio::steady_timer wake;
  std::vector<CancelToken> attempt_tokens;

  // Stops every attempt still running; a connection one of them makes later is dropped.
  void end() {
    over = true;
    finished.clear();
    for (const auto& token : attempt_tokens) token.cancel();
  }
};

// Ends the race however the coroutine leaves (a result, or the caller dropping it).
template <class Connection>
class RaceEnd {
 public:
  RaceEnd(std::shared_ptr<RaceState<Connection>> state, CancelToken caller, CancelToken::SubscriptionId subscription)
      : state_(std::move(state)), caller_(std::move(caller)), subscription_(subscription) {}
  ~RaceEnd() {
    caller_.unsubscribe(subscription_);
    state_->end();
  }
  RaceEnd(const RaceEnd&) = delete;
  RaceEnd& operator=(const RaceEnd&) = delete;

 private:
  std::shared_ptr<RaceState<Connection>> state_;
  CancelToken caller_;
  CancelToken::SubscriptionId subscription_;
};

template <class Connection>
asio::awaitable<void> wait_for_wake(RaceState<Connection>& state, Clock::time_point until) {
  state.wake.expires_at(until);
  asio::error_code ignored;
  auto token = asio::redirect_error(asio::use_awaitable, ignored);
  co_await state.wake.async_wait(token);
}

}  // namespace detail

// Races `attempt` over `addresses` until one connects, every address has failed, or
// `limits.deadline` passes; the caller's token stops it too. Failures:
// - an empty list: connection_unavailable, at once;
// - an attempt's non-retryable error: that error, unchanged, at once;
// - every address refused or timed out: the first such error, unchanged;
// - the deadline: connection_timeout with the addresses started, in start order;
// - the caller's token: connection_unavailable.
// Before it answers, the attempts still running are cancelled and waited for, so no socket of the
// race outlives it.
template <class Connection>
asio::awaitable<Expected<Connection, AppError>> race_connect(AddressList addresses, Limits limits,
                                                             Attempt<Connection> attempt) {
  if (addresses.empty()) co_return Unexpected(AppError::of(ErrorCode::connection_unavailable));
  const auto executor = co_await asio::this_coro::executor;
  auto state = std::make_shared<detail::RaceState<Connection>>(executor);
  const auto subscription = limits.cancel.subscribe([state, executor] {
    asio::post(executor, [state] { state->wake.cancel(); });
  });

  std::optional<Expected<Connection, AppError>> outcome;
  {
    detail::RaceEnd<Connection> race_end(state, limits.cancel, subscription);
    AddressList tried;
    tried.reserve(addresses.size());
    std::size_t next = 0;
    Clock::time_point next_start = Clock::now();
    std::optional<AppError> first_retryable;

    while (!outcome) {
      if (next == addresses.size() && state->running == 0 && state->finished.empty()) {
        if (first_retryable) {
          outcome.emplace(Unexpected(std::move(*first_retryable)));
        } else {
          outcome.emplace(Unexpected(AppError::of(ErrorCode::connection_unavailable)));
        }
        break;
      }
      // A finished attempt is looked at before either timer, so a connection that is ready when
      // the deadline passes still wins.
      if (!state->finished.empty()) {
        auto result = std::move(state->finished.front());
        state->finished.pop_front();
        if (result) {
          outcome.emplace(std::move(result));
        } else if (is_retryable_connect_error(result.error())) {
          if (!first_retryable) first_retryable.emplace(std::move(result).error());
          next_start = Clock::now();
        } else {
          outcome.emplace(Unexpected(std::move(result).error()));
        }
        continue;
      }
      if (next < addresses.size() && Clock::now() >= next_start) {
        const asio::ip::address address = addresses[next++];
        tried.push_back(address);
        CancelToken token = limits.cancel.child();
        state->attempt_tokens.push_back(token);
        ++state->running;
        // The attempt has no deadline of its own: the race ends it by its token, so that its
        // timeout can never be mistaken for an address that timed out.
        const Limits attempt_limits{Deadline::never(), token};
        asio::co_spawn(
            executor,
            [state, attempt, address, attempt_limits]() -> asio::awaitable<void> {
              auto result = co_await attempt(address, attempt_limits);
              --state->running;
              // After the race has ended the result (and any connection in it) is dropped here.
              if (!state->over) state->finished.push_back(std::move(result));
              state->wake.cancel();
            },
            asio::detached);
        next_start = Clock::now() + kAttemptStagger;
        continue;
      }
      if (limits.deadline.expired()) {
        outcome.emplace(Unexpected(append_tried_addresses(AppError::of(ErrorCode::connection_timeout), tried)));
        break;
      }
      if (limits.cancel.is_cancelled()) {
        outcome.emplace(Unexpected(AppError::of(ErrorCode::connection_unavailable)));
        break;
      }
      const Clock::time_point until =
          next < addresses.size() ? std::min(next_start, limits.deadline.instant()) : limits.deadline.instant();
      co_await detail::wait_for_wake(*state, until);
    }
  }
  // The race has ended (its attempts are cancelled); let them unwind and close their sockets.
  while (state->running > 0) co_await detail::wait_for_wake(*state, Clock::time_point::max());
  co_return std::move(*outcome);
}

}  // namespace ondrel::address_race
