#pragma once
// A scripted SQL Server for the engine tests: the fake TDS server logs the client in (in plain TCP,
// or with TLS inside the pre-login packets) and then answers each request by its SQL text.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/redirect_error.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "quorvane/client/handshake.hpp"
#include "quorvane/client/tds_client.hpp"
#include "support/tds/fake_server.hpp"
#include "support/tds/tds_tokens.hpp"

namespace ondrel::sqlserver::testing {

using quorvane::test::Cell;
using quorvane::test::Col;
using quorvane::test::ColType;
using quorvane::test::FakeTdsServer;
using quorvane::test::RawBytes;
using quorvane::test::ReceivedMessage;
using quorvane::test::ServerIo;

inline RawBytes join(std::initializer_list<RawBytes> parts) {
  RawBytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Answers one request: the SQL text (of a batch or an sp_executesql call) and the message.
using SqlHandler = std::function<bool(ServerIo& io, const std::string& sql, const ReceivedMessage& message)>;

// The login part of a script: pre-login answer (ENCRYPTION `encryption`), TLS inside pre-login
// packets when the answer asks for it, LOGIN7, and the login acknowledgement.
inline void script_login(FakeTdsServer& server, std::uint8_t encryption = 2) {
  server.expect_message().respond(quorvane::test::prelogin_answer(encryption));
  if (encryption == 0 || encryption == 1 || encryption == 3) server.tls_handshake(true);
  server.expect_message();
  if (encryption == 0) server.tls_off();
  server.respond(join({quorvane::test::login_ack(), quorvane::test::done_token(0)}));
}

inline void script_requests(FakeTdsServer& server, SqlHandler handler) {
  server.serve([handler = std::move(handler)](ServerIo& io, const ReceivedMessage& message) {
    const auto sql = quorvane::test::request_sql(message);
    return handler(io, sql.value_or(std::string()), message);
  });
}

// A plain SQL login client for the fake server, with the server's script already set and started.
inline asio::awaitable<quorvane::TdsResult<std::unique_ptr<quorvane::TdsClient>>> login_client(
    FakeTdsServer& server, bool with_tls = false) {
  asio::ip::tcp::socket socket(co_await asio::this_coro::executor);
  asio::error_code ec;
  co_await socket.async_connect({asio::ip::make_address(server.address()), server.port()},
                                asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return quorvane::fail(quorvane::TdsError::io(quorvane::IoKind::BrokenPipe, ec.message()));
  quorvane::TdsConfig config;
  config.host = "localhost";
  config.encryption = with_tls ? quorvane::TdsEncryptionLevel::Required : quorvane::TdsEncryptionLevel::NotSupported;
  if (with_tls) config.trust_cert();
  config.auth = quorvane::TdsSqlLogin{"sa", quorvane::SecretText::copy_of("pw")};
  config.command_timeout.reset();
  const Limits limits;
  auto conn = co_await quorvane::connect_tds(std::move(config),
                                             std::make_unique<quorvane::TcpByteStream>(std::move(socket)), limits);
  if (!conn) co_return quorvane::fail(std::move(conn).error());
  co_return std::make_unique<quorvane::TdsClient>(std::move(*conn));
}

}  // namespace ondrel::sqlserver::testing
