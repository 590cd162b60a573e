#pragma once
// The stream under a handshake: every read and write must end before the handshake's deadline (the
// earlier of the configured handshake bound and the caller's own deadline), and the caller's
// cancellation token stops it at once. After login the bytes pass through unbounded: the
// connection bounds its own operations.

#include <chrono>
#include <memory>
#include <optional>

#include "base/limits.hpp"
#include "quorvane/client/byte_stream.hpp"

namespace quorvane {

class HandshakeStream final : public TdsByteStream {
 public:
  // `bound` is the configured handshake bound (none: only the caller's limits apply).
  HandshakeStream(std::unique_ptr<TdsByteStream> inner, std::optional<std::chrono::nanoseconds> bound,
                  ondrel::Limits limits);
  void release_limits() { active_ = false; }

  asio::awaitable<TdsResult<std::size_t>> read_some(std::span<std::uint8_t> into) override;
  asio::awaitable<TdsStatus> write_all(std::span<const std::uint8_t> bytes) override;
  asio::any_io_executor executor() override { return inner_->executor(); }
  void cancel_pending() override { inner_->cancel_pending(); }
  void clear_stop() override { inner_->clear_stop(); }

 private:
  TdsError stop_error(TdsError error) const;

  std::unique_ptr<TdsByteStream> inner_;
  std::optional<std::chrono::nanoseconds> bound_;
  ondrel::Deadline bound_deadline_ = ondrel::Deadline::never();
  ondrel::Limits limits_;
  bool active_ = true;
};

// The text of a handshake that ran out of its configured bound.
std::string handshake_timeout_text(std::chrono::nanoseconds bound);

}  // namespace quorvane
