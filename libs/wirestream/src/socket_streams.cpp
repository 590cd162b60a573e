// TCP and Unix-socket streams, and connecting them under a deadline.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <asio/connect.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/local/stream_protocol.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include "wirestream/byte_stream.hpp"
#include "wirestream/watchdog.hpp"

namespace wirestream {
namespace {

constexpr auto use_tuple = asio::experimental::as_tuple(asio::use_awaitable);

template <class Socket>
class SocketStream final : public ByteStream {
 public:
  explicit SocketStream(Socket socket) : socket_(std::move(socket)) {}

  asio::any_io_executor executor() override { return socket_.get_executor(); }

  asio::awaitable<std::pair<std::error_code, std::size_t>> read_some(std::span<char> buffer) override {
    auto [ec, n] = co_await socket_.async_read_some(asio::buffer(buffer.data(), buffer.size()), use_tuple);
    co_return std::pair<std::error_code, std::size_t>{ec, n};
  }

  asio::awaitable<std::error_code> write_all(std::string_view data) override {
    auto [ec, n] = co_await asio::async_write(socket_, asio::buffer(data.data(), data.size()), use_tuple);
    (void)n;
    co_return ec;
  }

  asio::awaitable<std::error_code> shutdown_send() override {
    std::error_code ec;
    socket_.shutdown(Socket::shutdown_send, ec);
    co_return ec;
  }

  void close() override {
    std::error_code ec;
    socket_.close(ec);
  }

  std::pair<std::error_code, std::size_t> read_ready(std::span<char> buffer) override {
    std::error_code ec;
    socket_.non_blocking(true, ec);
    if (ec) return {ec, 0};
    const std::size_t n = socket_.read_some(asio::buffer(buffer.data(), buffer.size()), ec);
    std::error_code restore;
    socket_.non_blocking(false, restore);
    if (ec == asio::error::would_block || ec == asio::error::try_again) return {};
    return {ec, n};
  }

 private:
  Socket socket_;
};

void apply_keepalive(asio::ip::tcp::socket& socket, const Keepalive& keepalive) {
  std::error_code ec;
  socket.set_option(asio::ip::tcp::no_delay(true), ec);
  if (!keepalive.enabled) return;
  socket.set_option(asio::socket_base::keep_alive(true), ec);
  const int fd = socket.native_handle();
  const int idle = static_cast<int>(keepalive.idle.count());
  const int interval = static_cast<int>(keepalive.interval.count());
  const int probes = keepalive.probes;
  // Failures leave the system defaults in place; keepalive is a safeguard, not a requirement.
  (void)::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  (void)::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  (void)::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

Failure io_error(std::string text, std::error_code ec) { return Failure{FailureKind::io, text + ": " + ec.message(), ec}; }

}  // namespace

asio::awaitable<Result<std::unique_ptr<ByteStream>>> connect_tcp(asio::any_io_executor executor, std::string host,
                                                                 std::uint16_t port, Keepalive keepalive,
                                                                 std::chrono::milliseconds connect_timeout,
                                                                 ondrel::Limits limits) {
  if (limits.cancel.is_cancelled()) co_return fail(FailureKind::cancelled, "cancelled");
  std::vector<asio::ip::tcp::endpoint> endpoints;
  std::error_code ec;
  const auto literal = asio::ip::make_address(host, ec);
  if (!ec) {
    endpoints.emplace_back(literal, port);
  } else {
    asio::ip::tcp::resolver resolver(executor);
    Watchdog watch(executor, limits, [&resolver] { resolver.cancel(); });
    auto [rec, results] = co_await resolver.async_resolve(host, std::to_string(port), use_tuple);
    if (watch.cancelled()) co_return fail(FailureKind::cancelled, "cancelled");
    if (watch.timed_out()) co_return fail(FailureKind::timeout, "resolving the host timed out");
    if (rec) co_return ondrel::Unexpected(io_error("could not resolve " + host, rec));
    for (const auto& entry : results) endpoints.push_back(entry.endpoint());
  }

  std::error_code last = asio::error::host_not_found;
  for (const auto& endpoint : endpoints) {
    asio::ip::tcp::socket socket(executor);
    auto until = limits.deadline;
    if (connect_timeout.count() > 0) until = ondrel::Deadline::earliest(until, ondrel::Deadline::after(connect_timeout));
    Watchdog watch(executor, ondrel::Limits{until, limits.cancel}, [&socket] {
      std::error_code ignored;
      socket.close(ignored);
    });
    auto [cec] = co_await socket.async_connect(endpoint, use_tuple);
    if (watch.cancelled()) co_return fail(FailureKind::cancelled, "cancelled");
    if (watch.timed_out()) {
      if (limits.deadline.expired()) co_return fail(FailureKind::timeout, "connecting timed out");
      last = asio::error::timed_out;
      continue;
    }
    if (cec) {
      last = cec;
      continue;
    }
    apply_keepalive(socket, keepalive);
    co_return std::unique_ptr<ByteStream>(std::make_unique<SocketStream<asio::ip::tcp::socket>>(std::move(socket)));
  }
  if (last == asio::error::timed_out) co_return fail(FailureKind::timeout, "connecting timed out");
  co_return ondrel::Unexpected(io_error("could not connect to " + host, last));
}

asio::awaitable<Result<std::unique_ptr<ByteStream>>> connect_unix(asio::any_io_executor executor, std::string path,
                                                                  ondrel::Limits limits) {
  if (limits.cancel.is_cancelled()) co_return fail(FailureKind::cancelled, "cancelled");
  asio::local::stream_protocol::socket socket(executor);
  Watchdog watch(executor, limits, [&socket] {
    std::error_code ignored;
    socket.close(ignored);
  });
  auto [ec] = co_await socket.async_connect(asio::local::stream_protocol::endpoint(path), use_tuple);
  if (watch.cancelled()) co_return fail(FailureKind::cancelled, "cancelled");
  if (watch.timed_out()) co_return fail(FailureKind::timeout, "connecting timed out");
  if (ec) co_return ondrel::Unexpected(io_error("could not connect to " + path, ec));
  co_return std::unique_ptr<ByteStream>(
      std::make_unique<SocketStream<asio::local::stream_protocol::socket>>(std::move(socket)));
}

}  // namespace wirestream
