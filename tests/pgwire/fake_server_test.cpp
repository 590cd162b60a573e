// A scripted in-process server for faults a real server does not produce: each must end in a
// clear error and a broken connection, never a crash or a hang.
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <asio/experimental/awaitable_operators.hpp>

#include "async_support.hpp"
#include "wire_bytes.hpp"

namespace pgwire {
namespace {

using asio::ip::tcp;
using test::be16;
using test::be32;
using test::cstr;
using test::msg;
using test::run_async;

struct Script {
  std::string ssl_answer;       // sent after an SSLRequest; empty: the client sends none
  std::string greeting;         // after the start-up message
  std::string expect_password;  // when set, read a password message and check it before `login`
  std::string login;            // after the password
  std::string answer;           // after the first request
  bool close_after = true;      // else stay silent until the client gives up
};

std::string ready() { return msg('Z', "I"); }
std::string logged_in() { return msg('R', be32(0)) + msg('K', be32(7) + be32(8)) + ready(); }
std::string row_description() {
  return msg('T', be16(1) + cstr("n") + be32(0) + be16(0) + be32(23) + be16(4) + be32(-1) + be16(0));
}

asio::awaitable<std::string> read_message(tcp::socket& socket, bool typed) {
  std::string header(typed ? 5 : 4, '\0');
  co_await asio::async_read(socket, asio::buffer(header), asio::use_awaitable);
  const auto* p = reinterpret_cast<const unsigned char*>(header.data() + (typed ? 1 : 0));
  const std::size_t len = (std::size_t{p[0]} << 24) | (std::size_t{p[1]} << 16) | (std::size_t{p[2]} << 8) | p[3];
  std::string body(len - 4, '\0');
  if (!body.empty()) co_await asio::async_read(socket, asio::buffer(body), asio::use_awaitable);
  co_return header + body;
}

asio::awaitable<void> serve(tcp::acceptor& acceptor, Script script, bool& password_ok) {
  auto socket = co_await acceptor.async_accept(asio::use_awaitable);
  try {
    if (!script.ssl_answer.empty()) {
      co_await read_message(socket, false);
      co_await asio::async_write(socket, asio::buffer(script.ssl_answer), asio::use_awaitable);
      if (script.ssl_answer != "N") co_return;
    }
    co_await read_message(socket, false);
    co_await asio::async_write(socket, asio::buffer(script.greeting), asio::use_awaitable);
    if (!script.expect_password.empty()) {
      password_ok = co_await read_message(socket, true) == script.expect_password;
      co_await asio::async_write(socket, asio::buffer(script.login), asio::use_awaitable);
    }
    co_await read_message(socket, true);
    co_await asio::async_write(socket, asio::buffer(script.answer), asio::use_awaitable);
    if (!script.close_after) {
      // Silent, but keeps the connection open until the client hangs up.
      char sink[512];
      for (;;) co_await socket.async_read_some(asio::buffer(sink), asio::use_awaitable);
    }
  } catch (const std::system_error&) {
    // The client hung up first: that is the point of several cases.
  }
}

struct Outcome {
  Result<QueryResult> first = fail(ErrorKind::usage, "not run");
  bool connected = false;
  bool broken = false;
  std::size_t buffer_capacity = 0;
  Result<QueryResult> second = fail(ErrorKind::usage, "not run");
  Error connect_error;
  bool password_ok = false;
};

Outcome run_script(Script script, ConnectOptions options = {}) {
  Outcome out;
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    using namespace asio::experimental::awaitable_operators;
    tcp::acceptor acceptor(ex, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    options.host = "127.0.0.1";
    options.port = acceptor.local_endpoint().port();
    options.user = "u";
    options.database = "d";
    if (script.ssl_answer.empty()) options.tls = TlsNegotiation::disable;
    auto client = [&]() -> asio::awaitable<void> {
      auto conn = co_await Connection::connect(ex, options, test::seconds(5));
      if (!conn) {
        out.connect_error = conn.error();
        co_return;
      }
      out.connected = true;
      const ondrel::Limits limits = ondrel::Limits::within(std::chrono::milliseconds(500));
      out.first = co_await (*conn)->simple_query("select n from t", limits);
      out.broken = (*conn)->broken();
      out.buffer_capacity = (*conn)->read_buffer_capacity();
      out.second = co_await (*conn)->simple_query("select 1", limits);
    };
    co_await (serve(acceptor, std::move(script), out.password_ok) && client());
  });
  return out;
}

TEST(PgwireFakeServer, CleartextPasswordLoginAndAGoodAnswer) {
  Script script;
  script.greeting = msg('R', be32(3));
  script.expect_password = msg('p', cstr("pw"));
  script.login = logged_in();
  script.answer = row_description() + msg('D', be16(1) + be32(1) + "5") + msg('C', cstr("SELECT 1")) + ready();
  ConnectOptions options;
  options.password = "pw";
  auto out = run_script(script, options);
  EXPECT_TRUE(out.password_ok);
  ASSERT_TRUE(out.first) << out.first.error().text;
  EXPECT_EQ(out.first->statements[0].rows.cell(0, 0), std::optional<std::string_view>("5"));
  EXPECT_FALSE(out.broken);
}

TEST(PgwireFakeServer, ProtocolFaultsBreakTheConnection) {
  struct Case {
    const char* what;
    std::string answer;
    bool close_after;
    ErrorKind kind;
  };
  const std::string full_row = msg('D', be16(1) + be32(1) + "5");
  const Case cases[] = {
      {"truncated message, then close", row_description() + full_row.substr(0, 7), true, ErrorKind::io},
      {"server closing mid-row", row_description() + full_row + full_row.substr(0, 9), true, ErrorKind::io},
      {"length field over the limit", row_description() + "D" + be32(0x7ffffff0), false, ErrorKind::protocol},
      {"huge length, then close", row_description() + "D" + be32(0x20000000) + "partial", true, ErrorKind::io},
      {"length field below four", std::string("Z") + be32(2), false, ErrorKind::protocol},
      {"unexpected message type", msg('R', be32(0)), false, ErrorKind::protocol},
      {"unknown message type", msg('!', ""), false, ErrorKind::protocol},
      {"row before its description", full_row, false, ErrorKind::protocol},
      {"row with more fields than columns", row_description() + msg('D', be16(2) + be32(1) + "5" + be32(-1)), false,
       ErrorKind::protocol},
      {"field longer than its message", row_description() + msg('D', be16(1) + be32(50) + "5"), false,
       ErrorKind::protocol},
      {"server that stops answering", row_description(), false, ErrorKind::timeout},
      {"server closing without an answer", "", true, ErrorKind::io},
  };
  for (const auto& c : cases) {
    Script script;
    script.greeting = logged_in();
    script.answer = c.answer;
    script.close_after = c.close_after;
    auto out = run_script(script);
    ASSERT_TRUE(out.connected) << c.what << ": " << out.connect_error.text;
    ASSERT_FALSE(out.first) << c.what;
    EXPECT_EQ(out.first.error().kind, c.kind) << c.what << ": " << out.first.error().text;
    EXPECT_FALSE(out.first.error().text.empty()) << c.what;
    EXPECT_TRUE(out.broken) << c.what;
    EXPECT_LT(out.buffer_capacity, 1024u * 1024u) << c.what;
    ASSERT_FALSE(out.second) << c.what;
    EXPECT_EQ(out.second.error().kind, ErrorKind::broken) << c.what;
  }
}

TEST(PgwireFakeServer, PreferContinuesPlainWhenTheServerDeclinesTls) {
  Script script;
  script.ssl_answer = "N";
  script.greeting = logged_in();
  script.answer = msg('C', cstr("SET")) + ready();
  ConnectOptions options;
  options.tls = TlsNegotiation::prefer;
  options.tls_connector = *TlsConnector::build(TlsSettings{});
  auto out = run_script(script, options);
  ASSERT_TRUE(out.connected) << out.connect_error.text;
  ASSERT_TRUE(out.first) << out.first.error().text;
  EXPECT_EQ(out.first->statements[0].command_tag, "SET");
}

TEST(PgwireFakeServer, StartupFaultsAreErrors) {
  struct Case {
    const char* what;
    std::string ssl_answer;
    std::string greeting;
    ErrorKind kind;
  };
  const Case cases[] = {
      {"TLS required but declined", "N", "", ErrorKind::tls_refused},
      {"garbage instead of the TLS answer", "E", "", ErrorKind::protocol},
      {"GSS authentication asked", "", msg('R', be32(7)), ErrorKind::authentication},
      {"rows before authentication", "", msg('D', be16(0)), ErrorKind::protocol},
      {"AuthenticationOk with trailing bytes", "", msg('R', be32(0) + "xx"), ErrorKind::protocol},
  };
  for (const auto& c : cases) {
    Script script;
    script.ssl_answer = c.ssl_answer;
    script.greeting = c.greeting;
    ConnectOptions options;
    if (!c.ssl_answer.empty()) {
      options.tls = TlsNegotiation::require;
      options.tls_connector = *TlsConnector::build(TlsSettings{});
    }
    auto out = run_script(script, options);
    EXPECT_FALSE(out.connected) << c.what;
    EXPECT_EQ(out.connect_error.kind, c.kind) << c.what << ": " << out.connect_error.text;
  }
}

}  // namespace
}  // namespace pgwire
