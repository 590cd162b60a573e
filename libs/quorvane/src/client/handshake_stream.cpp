#include "handshake_stream.hpp"

#include "bounded.hpp"
#include "quorvane/client/tds_connection.hpp"

namespace quorvane {

std::string handshake_timeout_text(std::chrono::nanoseconds bound) {
  return "the connection handshake (prelogin, TLS negotiation and login) did not complete within " +
         compact_duration(bound) +
         "; the server accepted the TCP connection but did not finish the handshake in time (it may have stalled, or "
         "be responding too slowly for the configured bound). Turn the client's diagnostics up to the DEBUG level to "
         "see which stage was reached last, or change the bound with `Config::handshake_timeout`.";
}

HandshakeStream::HandshakeStream(std::unique_ptr<TdsByteStream> inner, std::optional<std::chrono::nanoseconds> bound,
                                 ondrel::Limits limits)
    : inner_(std::move(inner)), bound_(bound), limits_(std::move(limits)) {
  if (bound_) {
    bound_deadline_ = ondrel::Deadline::after(std::chrono::duration_cast<ondrel::Clock::duration>(*bound_));
    limits_.deadline = ondrel::Deadline::earliest(limits_.deadline, bound_deadline_);
  }
}

// A stop in the words of a connect: the handshake bound has its own text; the caller's deadline
// and cancellation keep theirs.
TdsError HandshakeStream::stop_error(TdsError error) const {
  if (!is_caller_stop(error)) return error;
  if (error.io_kind == IoKind::TimedOut && bound_ && limits_.deadline == bound_deadline_) {
    return TdsError::io(IoKind::TimedOut, handshake_timeout_text(*bound_));
  }
  return error;
}

asio::awaitable<TdsResult<std::size_t>> HandshakeStream::read_some(std::span<std::uint8_t> into) {
  auto reading = inner_->read_some(into);
  if (!active_) co_return co_await std::move(reading);
  auto n = co_await bounded(*inner_, std::move(reading), limits_.deadline, limits_.cancel);
  if (!n) co_return fail(stop_error(std::move(n).error()));
  co_return n;
}

asio::awaitable<TdsStatus> HandshakeStream::write_all(std::span<const std::uint8_t> bytes) {
  auto writing = inner_->write_all(bytes);
  if (!active_) co_return co_await std::move(writing);
  auto written = co_await bounded(*inner_, std::move(writing), limits_.deadline, limits_.cancel);
  if (!written) co_return fail(stop_error(std::move(written).error()));
  co_return written;
}

}  // namespace quorvane
