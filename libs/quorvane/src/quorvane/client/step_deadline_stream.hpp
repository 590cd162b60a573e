#pragma once
// The plain stream under a handshake: every read and write must finish before the current
// step's deadline, so a silent or stalled server cannot hold the connect open.

#include <chrono>
#include <memory>
#include <optional>

#include "quorvane/client/byte_stream.hpp"

namespace quorvane {

class StepDeadlineStream final : public TdsByteStream {
 public:
  explicit StepDeadlineStream(std::unique_ptr<TdsByteStream> inner) : inner_(std::move(inner)) {}
  void set_deadline(std::optional<std::chrono::steady_clock::time_point> d) { deadline_ = d; }
  asio::awaitable<TdsResult<std::size_t>> read_some(std::span<std::uint8_t> into) override;
  asio::awaitable<TdsStatus> write_all(std::span<const std::uint8_t> bytes) override;
  asio::any_io_executor executor() override { return inner_->executor(); }

 private:
  std::unique_ptr<TdsByteStream> inner_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
};

}  // namespace quorvane
