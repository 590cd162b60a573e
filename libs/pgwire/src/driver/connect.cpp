// Opening a connection: the transport, TLS negotiation and the start-up exchange.
#include "operation.hpp"
#include "base/status_macros.hpp"
#include "pgwire/auth.hpp"
#include "pgwire/frontend.hpp"
#include "pgwire/startup.hpp"
#include "tls_stream.hpp"

namespace pgwire {

using detail::failure;
using detail::io_error;

// Runs start-up over an open stream; a friend of Connection.
struct ConnectionAccess {
  static asio::awaitable<Result<std::unique_ptr<Connection>>> start(std::unique_ptr<ByteStream> stream,
                                                                    const ConnectOptions& options,
                                                                    TlsNegotiation negotiation, ondrel::Limits limits);
};

asio::awaitable<Result<std::unique_ptr<Connection>>> ConnectionAccess::start(std::unique_ptr<ByteStream> stream,
                                                                             const ConnectOptions& options,
                                                                             TlsNegotiation negotiation, ondrel::Limits limits) {
  using Out = std::unique_ptr<Connection>;
  std::unique_ptr<Connection> conn(new Connection(std::move(stream), options.max_message));
  Connection& c = *conn;
  detail::OpScope scope(c, limits);
  bool tls = false;
  if (negotiation == TlsNegotiation::prefer || negotiation == TlsNegotiation::require) {
    if (!options.tls_connector) co_return fail(ErrorKind::usage, "TLS needs a connector");
    encode_ssl_request(c.out_);
    ONDREL_CO_RETURN_IF_ERROR(co_await c.flush());
    // Exactly one byte: anything after it already belongs to the TLS handshake.
    char answer = 0;
    auto [ec, n] = co_await c.stream_->read_some(std::span<char>(&answer, 1));
    if (ec) co_return failure<Out>(c.mark_broken(io_error(ec)));
    auto accepted = parse_ssl_answer(answer);
    if (!accepted) co_return failure<Out>(c.mark_broken(std::move(accepted).error()));
    if (*accepted) {
      auto secured = co_await detail::start_tls(std::move(c.stream_), *options.tls_connector, options.host);
      if (!secured) {
        c.transport_ = nullptr;
        co_return failure<Out>(c.mark_broken(std::move(secured).error()));
      }
      c.stream_ = std::move(*secured);
      tls = true;
    } else if (negotiation == TlsNegotiation::require) {
      co_return failure<Out>(c.mark_broken(Error{ErrorKind::tls_refused, "the server does not support TLS", std::nullopt, {}}));
    }
  }

  StartupMachine machine(StartupOptions{
      .user = options.user,
      .database = options.database,
      .application_name = options.application_name,
      .options = options.options,
      .password = options.password,
      .channel_binding = tls ? c.stream_->channel_binding() : std::string{},
      .tls_active = tls,
      .scram_nonce = {},
  });
  ONDREL_CO_ASSIGN_OR_RETURN(auto first, machine.start());
  c.out_ = std::move(first);
  ONDREL_CO_RETURN_IF_ERROR(co_await c.flush());
  while (!machine.ready()) {
    ONDREL_CO_ASSIGN_OR_RETURN(auto frame, co_await c.read_frame());
    auto reply = machine.on_frame(frame);
    if (!reply) co_return failure<Out>(c.mark_broken(std::move(reply).error()));
    if (!reply->empty()) {
      c.out_ = std::move(*reply);
      auto ok = co_await c.flush();
      wipe(c.out_);
      if (!ok) co_return failure<Out>(std::move(ok).error());
    }
  }
  c.parameters_ = machine.parameters();
  c.key_ = machine.backend_key();
  c.status_ = machine.transaction_status();
  c.cancel_.tls = tls;
  c.cancel_.key = c.key_;
  co_return conn;
}

asio::awaitable<Result<std::unique_ptr<Connection>>> Connection::connect(asio::any_io_executor executor,
                                                                         ConnectOptions options, ondrel::Limits limits) {
  using Out = std::unique_ptr<Connection>;
  const bool unix_socket = !options.unix_socket.empty();
  const std::string target = options.address.empty() ? options.host : options.address;
  auto open = [&]() -> asio::awaitable<Result<std::unique_ptr<ByteStream>>> {
    if (unix_socket) co_return co_await pgwire::connect_unix(executor, options.unix_socket, limits);
    co_return co_await pgwire::connect_tcp(executor, target, options.port, options.keepalive, options.connect_timeout, limits);
  };
  const TlsNegotiation negotiation = unix_socket ? TlsNegotiation::disable : options.tls;
  auto stream = co_await open();
  if (!stream) {
    if (options.password) wipe(*options.password);
    co_return failure<Out>(std::move(stream).error());
  }
  auto conn = co_await ConnectionAccess::start(std::move(*stream), options, negotiation, limits);
  // "allow": a server that refuses the plain login may accept the same login over TLS.
  if (!conn && negotiation == TlsNegotiation::allow && conn.error().kind == ErrorKind::server) {
    auto again = co_await open();
    if (again) conn = co_await ConnectionAccess::start(std::move(*again), options, TlsNegotiation::require, limits);
  }
  if (options.password) wipe(*options.password);
  if (!conn) co_return conn;
  auto& cancel = (*conn)->cancel_;
  cancel.host = options.host;
  cancel.address = options.address;
  cancel.port = options.port;
  cancel.unix_socket = options.unix_socket;
  cancel.reachable = true;
  cancel.tls_connector = options.tls_connector;
  cancel.connect_timeout = options.connect_timeout;
  cancel.keepalive = options.keepalive;
  co_return conn;
}

asio::awaitable<Result<std::unique_ptr<Connection>>> Connection::connect_over(std::unique_ptr<ByteStream> stream,
                                                                              ConnectOptions options, ondrel::Limits limits) {
  // Over a caller's stream there is no second attempt, so "allow" means plain.
  const TlsNegotiation negotiation = options.tls == TlsNegotiation::allow ? TlsNegotiation::disable : options.tls;
  auto conn = co_await ConnectionAccess::start(std::move(stream), options, negotiation, limits);
  if (options.password) wipe(*options.password);
  co_return conn;
}

}  // namespace pgwire
