#pragma once
// The plain stream under a handshake: every read and write must finish before the current
// step's deadline, so a silent or stalled server cannot hold the connect open, and the caller's
// cancellation token stops it at once.

#include <memory>
#include <optional>

#include "base/limits.hpp"
#include "quorvane/client/byte_stream.hpp"

namespace quorvane {

class StepDeadlineStream final : public TdsByteStream {
 public:
  explicit StepDeadlineStream(std::unique_ptr<TdsByteStream> inner) : inner_(std::move(inner)) {}
  void set_limits(ondrel::Limits limits) { limits_ = std::move(limits); }
  // After the handshake: bytes pass through unbounded (the connection bounds its own operations).
  void clear_limits() { limits_.reset(); }
  asio::awaitable<TdsResult<std::size_t>> read_some(std::span<std::uint8_t> into) override;
  asio::awaitable<TdsStatus> write_all(std::span<const std::uint8_t> bytes) override;
  asio::any_io_executor executor() override { return inner_->executor(); }

 private:
  std::unique_ptr<TdsByteStream> inner_;
  std::optional<ondrel::Limits> limits_;
};

}  // namespace quorvane
