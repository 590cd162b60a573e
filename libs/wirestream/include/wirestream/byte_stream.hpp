#pragma once
// The transport under a connection: a TCP or Unix socket, a TLS session over any stream, or a
// stream the caller brings (an SSH channel). A wire client needs only these operations.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/limits.hpp"
#include "wirestream/failure.hpp"

namespace wirestream {

class ByteStream {
 public:
  virtual ~ByteStream() = default;

  virtual asio::any_io_executor executor() = 0;
  // Reads at least one byte. The end of the stream is an error (asio::error::eof).
  virtual asio::awaitable<std::pair<std::error_code, std::size_t>> read_some(std::span<char> buffer) = 0;
  virtual asio::awaitable<std::error_code> write_all(std::string_view data) = 0;
  // Ends the sending side (after a TLS close_notify for TLS).
  virtual asio::awaitable<std::error_code> shutdown_send() = 0;
  // Aborts pending operations and closes the stream; safe to call more than once.
  virtual void close() = 0;
  // The TLS protocol in use ("TLSv1.3"), empty without TLS.
  virtual std::string tls_protocol() const { return {}; }
  // The tls-server-end-point hash of the server certificate, empty without TLS.
  virtual std::string channel_binding() const { return {}; }
  // Reads what has already arrived without waiting: zero bytes and no error when nothing has.
  // A stream that cannot tell answers that way too.
  virtual std::pair<std::error_code, std::size_t> read_ready(std::span<char> buffer) {
    (void)buffer;
    return {};
  }
};

struct Keepalive {
  bool enabled = true;
  std::chrono::seconds idle{30};
  std::chrono::seconds interval{10};
  int probes = 3;
};

// Connects to a literal IPv4 or IPv6 address as it is, or resolves `host` when it is not one and
// tries each address in turn. `connect_timeout` bounds each TCP connect (zero: only the limits).
asio::awaitable<Result<std::unique_ptr<ByteStream>>> connect_tcp(asio::any_io_executor executor, std::string host,
                                                                 std::uint16_t port, Keepalive keepalive,
                                                                 std::chrono::milliseconds connect_timeout,
                                                                 ondrel::Limits limits);

asio::awaitable<Result<std::unique_ptr<ByteStream>>> connect_unix(asio::any_io_executor executor, std::string path,
                                                                  ondrel::Limits limits);

}  // namespace wirestream
