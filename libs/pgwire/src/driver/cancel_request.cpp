#include "pgwire/cancel_request.hpp"

#include "operation.hpp"
#include "pgwire/frontend.hpp"
#include "tls_stream.hpp"

namespace pgwire {

using detail::failure;
using detail::io_error;

asio::awaitable<Result<void>> send_cancel_request(asio::any_io_executor executor, CancelTarget target, ondrel::Limits limits) {
  if (!target.reachable) co_return fail(ErrorKind::usage, "the session has no address for a cancel request");
  // Two co_await operands of one conditional expression are miscompiled by g++ 12.
  Result<std::unique_ptr<ByteStream>> stream = fail(ErrorKind::usage, "no stream");
  if (target.unix_socket.empty()) {
    const std::string where = target.address.empty() ? target.host : target.address;
    stream = co_await pgwire::connect_tcp(executor, where, target.port, target.keepalive, target.connect_timeout, limits);
  } else {
    stream = co_await pgwire::connect_unix(executor, target.unix_socket, limits);
  }
  if (!stream) co_return failure<void>(std::move(stream).error());
  std::unique_ptr<ByteStream> s = std::move(*stream);
  ByteStream* transport = s.get();
  wirestream::Watchdog watch(executor, limits, [transport] { transport->close(); });
  auto stopped = [&](Error e) {
    if (watch.timed_out()) return Error{ErrorKind::timeout, "the cancel request timed out", std::nullopt, {}};
    if (watch.cancelled()) return Error{ErrorKind::cancelled, "cancelled", std::nullopt, {}};
    return e;
  };
  if (target.tls) {
    if (!target.tls_connector) co_return fail(ErrorKind::usage, "TLS needs a connector");
    std::string request;
    encode_ssl_request(request);
    if (auto ec = co_await s->write_all(request)) co_return failure<void>(stopped(io_error(ec)));
    char answer = 0;
    auto [ec, n] = co_await s->read_some(std::span<char>(&answer, 1));
    if (ec) co_return failure<void>(stopped(io_error(ec)));
    if (answer != 'S') co_return fail(ErrorKind::tls_refused, "the server does not support TLS");
    auto secured = co_await detail::start_tls(std::move(s), *target.tls_connector, target.host);
    if (!secured) co_return failure<void>(stopped(std::move(secured).error()));
    s = std::move(*secured);
  }
  std::string message;
  encode_cancel_request(message, target.key.process_id, target.key.secret_key);
  if (auto ec = co_await s->write_all(message)) co_return failure<void>(stopped(io_error(ec)));
  // The server acts on the request as soon as it has read it and then closes its end, so the
  // shutdown may meet a connection that is already gone; the request was delivered all the same.
  (void)co_await s->shutdown_send();
  s->close();
  co_return Result<void>{};
}

}  // namespace pgwire
