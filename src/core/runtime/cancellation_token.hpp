#pragma once
// A cancellation flag that long jobs keep in their job tables: anyone may cancel it, the job polls
// it or waits for it, and child tokens are cancelled with their parent.

#include <memory>

#include <asio/awaitable.hpp>

namespace ondrel::runtime {

namespace detail {
struct TokenState;
}

class CancellationToken {
 public:
  CancellationToken();

  // Idempotent; wakes every waiter and cancels every child.
  void cancel() const;
  bool is_cancelled() const noexcept;
  // A token cancelled when this one is (at once if it already is); cancelling it leaves this one.
  CancellationToken child() const;
  // Completes when the token is cancelled; a task cancelled meanwhile unwinds with
  // operation_aborted.
  asio::awaitable<void> cancelled() const;

 private:
  explicit CancellationToken(std::shared_ptr<detail::TokenState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::TokenState> state_;
};

}  // namespace ondrel::runtime
