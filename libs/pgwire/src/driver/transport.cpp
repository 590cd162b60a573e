// wirestream's streams and TLS, with their failures turned into this client's errors.
#include "pgwire/byte_stream.hpp"
#include "pgwire/tls.hpp"
#include "tls_stream.hpp"

namespace pgwire {

namespace detail {

Error from_failure(wirestream::Failure failure) {
  ErrorKind kind = ErrorKind::io;
  switch (failure.kind) {
    case wirestream::FailureKind::io: kind = ErrorKind::io; break;
    case wirestream::FailureKind::timeout: kind = ErrorKind::timeout; break;
    case wirestream::FailureKind::cancelled: kind = ErrorKind::cancelled; break;
    case wirestream::FailureKind::tls: kind = ErrorKind::tls; break;
    case wirestream::FailureKind::usage: kind = ErrorKind::usage; break;
  }
  return Error{kind, std::move(failure.text), std::nullopt, failure.io};
}

asio::awaitable<Result<std::unique_ptr<ByteStream>>> start_tls(std::unique_ptr<ByteStream> inner,
                                                               const TlsConnector& connector,
                                                               std::string server_name) {
  auto secured = co_await wirestream::start_tls(std::move(inner), connector, std::move(server_name));
  if (!secured) co_return ondrel::Unexpected(from_failure(std::move(secured).error()));
  co_return std::move(*secured);
}

}  // namespace detail

asio::awaitable<Result<std::unique_ptr<ByteStream>>> connect_tcp(asio::any_io_executor executor, std::string host,
                                                                 std::uint16_t port, Keepalive keepalive,
                                                                 std::chrono::milliseconds connect_timeout,
                                                                 ondrel::Limits limits) {
  auto stream = co_await wirestream::connect_tcp(std::move(executor), std::move(host), port, keepalive,
                                                 connect_timeout, std::move(limits));
  if (!stream) co_return ondrel::Unexpected(detail::from_failure(std::move(stream).error()));
  co_return std::move(*stream);
}

asio::awaitable<Result<std::unique_ptr<ByteStream>>> connect_unix(asio::any_io_executor executor, std::string path,
                                                                  ondrel::Limits limits) {
  auto stream = co_await wirestream::connect_unix(std::move(executor), std::move(path), std::move(limits));
  if (!stream) co_return ondrel::Unexpected(detail::from_failure(std::move(stream).error()));
  co_return std::move(*stream);
}

std::optional<SslMode> parse_sslmode(std::string_view name) {
  if (name == "disable") return SslMode{TlsNegotiation::disable, TlsVerify::none};
  if (name == "allow") return SslMode{TlsNegotiation::allow, TlsVerify::none};
  if (name == "prefer") return SslMode{TlsNegotiation::prefer, TlsVerify::none};
  if (name == "require") return SslMode{TlsNegotiation::require, TlsVerify::none};
  if (name == "verify-ca") return SslMode{TlsNegotiation::require, TlsVerify::chain};
  if (name == "verify-full") return SslMode{TlsNegotiation::require, TlsVerify::full};
  return std::nullopt;
}

}  // namespace pgwire
