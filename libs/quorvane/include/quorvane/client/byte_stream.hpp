#pragma once
// The connected byte stream under a TDS connection: a TCP socket, or TLS over one (tls_stream.hpp).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

#include "quorvane/tds/error.hpp"

namespace quorvane {

class TdsByteStream {
 public:
  virtual ~TdsByteStream() = default;
  // Some bytes, or 0 when the peer has closed the stream.
  virtual asio::awaitable<TdsResult<std::size_t>> read_some(std::span<std::uint8_t> into) = 0;
  virtual asio::awaitable<TdsStatus> write_all(std::span<const std::uint8_t> bytes) = 0;
  virtual asio::any_io_executor executor() = 0;
  // Stops the operation in progress: a pending read or write ends with I/O Interrupted, having
  // moved either all or none of the bytes it reported, and every later operation fails the same
  // way until clear_stop(). Called on the executor of the operation, never from another thread.
  virtual void cancel_pending() = 0;
  virtual void clear_stop() = 0;
};

class TcpByteStream final : public TdsByteStream {
 public:
  explicit TcpByteStream(asio::ip::tcp::socket socket) : socket_(std::move(socket)) {}
  asio::awaitable<TdsResult<std::size_t>> read_some(std::span<std::uint8_t> into) override;
  asio::awaitable<TdsStatus> write_all(std::span<const std::uint8_t> bytes) override;
  asio::any_io_executor executor() override { return socket_.get_executor(); }
  void cancel_pending() override;
  void clear_stop() override { stopped_ = false; }
  asio::ip::tcp::socket& socket() { return socket_; }

 private:
  asio::ip::tcp::socket socket_;
  bool stopped_ = false;
};

}  // namespace quorvane
