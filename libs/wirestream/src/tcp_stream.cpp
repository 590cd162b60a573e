// TCP streams, and connecting them under Limits.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <asio/connect.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include <vector>

#include "wirestream/byte_stream.hpp"
#include "wirestream/watchdog.hpp"

namespace wirestream {
namespace {

constexpr auto use_tuple = asio::experimental::as_tuple(asio::use_awaitable);

class TcpStream final : public ByteStream {
 public:
  explicit TcpStream(asio::ip::tcp::socket socket) : socket_(std::move(socket)) {}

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
    socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ec);
    co_return ec;
  }

  void close() override {
    std::error_code ec;
    socket_.close(ec);
  }

 private:
  asio::ip::tcp::socket socket_;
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

}  // namespace

asio::awaitable<Result<std::unique_ptr<ByteStream>>> connect_tcp(asio::any_io_executor executor, std::string host,
                                                                 std::uint16_t port, Keepalive keepalive,
                                                                 ondrel::Limits limits) {
  if (limits.cancel.is_cancelled()) co_return fail(FailureKind::cancelled, "the connect was cancelled");
  std::vector<asio::ip::tcp::endpoint> endpoints;
  std::error_code ec;
  const auto literal = asio::ip::make_address(host, ec);
  if (!ec) {
    endpoints.emplace_back(literal, port);
  } else {
    asio::ip::tcp::resolver resolver(executor);
    Watchdog watch(executor, limits, [&resolver] { resolver.cancel(); });
    auto [rec, results] = co_await resolver.async_resolve(host, std::to_string(port), use_tuple);
    if (watch.cancelled()) co_return fail(FailureKind::cancelled, "the connect was cancelled");
    if (watch.timed_out()) co_return fail(FailureKind::timeout, "resolving the host timed out");
    if (rec) co_return fail(FailureKind::io, "could not resolve " + host + ": " + rec.message(), rec);
    for (const auto& entry : results) endpoints.push_back(entry.endpoint());
  }

  std::error_code last = asio::error::host_not_found;
  for (const auto& endpoint : endpoints) {
    asio::ip::tcp::socket socket(executor);
    Watchdog watch(executor, limits, [&socket] {
      std::error_code ignored;
      socket.close(ignored);
    });
    auto [cec] = co_await socket.async_connect(endpoint, use_tuple);
    if (watch.cancelled()) co_return fail(FailureKind::cancelled, "the connect was cancelled");
    if (watch.timed_out()) co_return fail(FailureKind::timeout, "connecting timed out");
    if (cec) {
      last = cec;
      continue;
    }
    apply_keepalive(socket, keepalive);
    co_return std::unique_ptr<ByteStream>(std::make_unique<TcpStream>(std::move(socket)));
  }
  co_return fail(FailureKind::io, "could not connect to " + host + ": " + last.message(), last);
}

}  // namespace wirestream
