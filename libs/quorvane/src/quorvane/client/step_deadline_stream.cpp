#include "quorvane/client/step_deadline_stream.hpp"

#include <asio/experimental/awaitable_operators.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

namespace quorvane {

using namespace asio::experimental::awaitable_operators;

namespace {
TdsError timed_out() { return TdsError::io(IoKind::TimedOut, "the server did not answer a connection handshake step in time"); }
}  // namespace

asio::awaitable<TdsResult<std::size_t>> StepDeadlineStream::read_some(std::span<std::uint8_t> into) {
  if (!deadline_) co_return co_await inner_->read_some(into);
  asio::steady_timer timer(inner_->executor());
  timer.expires_at(*deadline_);
  asio::error_code ec;
  auto first = co_await (inner_->read_some(into) || timer.async_wait(asio::redirect_error(asio::use_awaitable, ec)));
  if (first.index() == 1) co_return fail(timed_out());
  co_return std::move(std::get<0>(first));
}

asio::awaitable<TdsStatus> StepDeadlineStream::write_all(std::span<const std::uint8_t> bytes) {
  if (!deadline_) co_return co_await inner_->write_all(bytes);
  asio::steady_timer timer(inner_->executor());
  timer.expires_at(*deadline_);
  asio::error_code ec;
  auto first = co_await (inner_->write_all(bytes) || timer.async_wait(asio::redirect_error(asio::use_awaitable, ec)));
  if (first.index() == 1) co_return fail(timed_out());
  co_return std::move(std::get<0>(first));
}

}  // namespace quorvane
