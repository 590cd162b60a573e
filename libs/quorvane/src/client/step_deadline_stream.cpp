#include "step_deadline_stream.hpp"

#include "bounded.hpp"

namespace quorvane {

namespace {
// The stops of a handshake step in the words of a connect.
TdsError step_error(TdsError error) {
  if (error.kind != TdsErrorKind::Io) return error;
  if (error.io_kind == IoKind::TimedOut) {
    return TdsError::io(IoKind::TimedOut, "the server did not answer a connection handshake step in time");
  }
  if (error.io_kind == IoKind::Interrupted) return TdsError::io(IoKind::Interrupted, "connecting was cancelled");
  return error;
}
}  // namespace

asio::awaitable<TdsResult<std::size_t>> StepDeadlineStream::read_some(std::span<std::uint8_t> into) {
  auto reading = inner_->read_some(into);
  if (!limits_) co_return co_await std::move(reading);
  auto n = co_await bounded(inner_->executor(), std::move(reading), limits_->deadline, limits_->cancel);
  if (!n) co_return fail(step_error(std::move(n).error()));
  co_return n;
}

asio::awaitable<TdsStatus> StepDeadlineStream::write_all(std::span<const std::uint8_t> bytes) {
  auto writing = inner_->write_all(bytes);
  if (!limits_) co_return co_await std::move(writing);
  auto written = co_await bounded(inner_->executor(), std::move(writing), limits_->deadline, limits_->cancel);
  if (!written) co_return fail(step_error(std::move(written).error()));
  co_return written;
}

}  // namespace quorvane
