// The client against a scripted MySQL 8 server: caching_sha2_password's fast path and its full
// authentication over TLS and through the RSA exchange, sha256_password, and a peer that cuts
// packets short, numbers them wrongly, announces huge lengths or falls silent. Every fault gives a
// clear error and a connection that refuses further use; nothing crashes and nothing hangs.

#include <gtest/gtest.h>

#include "auth_support.hpp"
#include "fake_server.hpp"
#include "mywire/protocol.hpp"
#include "support/test_pki.hpp"
#include "server_support.hpp"
#include "wire_bytes.hpp"

namespace mywire::test {
namespace {

const std::string scramble = "abcdefghij0123456789";
const std::string password = "sekret-pass";

constexpr std::uint32_t mysql8 = capability::mysql | capability::long_flag | capability::connect_with_db |
                                 capability::protocol_41 | capability::transactions | capability::secure_connection |
                                 capability::multi_statements | capability::multi_results | capability::ps_multi_results |
                                 capability::plugin_auth | capability::plugin_auth_lenenc_data |
                                 capability::session_track | capability::deprecate_eof;

std::string greeting(std::string_view plugin, std::uint32_t caps = mysql8) {
  return bytes({10}) + cstr("8.0.36") + le(4242, 4) + scramble.substr(0, 8) + bytes({0}) + le(caps & 0xFFFF, 2) +
         bytes({255}) + le(server_status::autocommit, 2) + le(caps >> 16, 2) + bytes({21}) + std::string(10, '\0') +
         scramble.substr(8) + bytes({0}) + cstr(plugin);
}
const std::string ok_after_login = ok_payload(0, 0, server_status::autocommit, 0);

ConnectOptions fake_options(const FakeServer& server, TlsMode tls = TlsMode::disable) {
  ConnectOptions o;
  o.host = "localhost";
  o.address = "127.0.0.1";
  o.port = server.port();
  o.login.user = "ann";
  o.login.password = password;
  o.login.tls = tls;
  if (tls != TlsMode::disable) {
    wirestream::TlsSettings settings;
    settings.roots_pem.push_back(ondrel::test_support::test_pki().ca_cert_pem);
    o.tls_connector = *wirestream::TlsConnector::build(settings);
  }
  return o;
}

// Checks of the client's packets.
auto login_answer_is_caching_sha2 = [](const ClientPacket& p, const std::vector<ClientPacket>&) -> std::string {
  return caching_sha2_answer_matches(answer_in_login(p.payload), password, scramble) ? "" : "wrong fast-path answer";
};
auto is_bytes(std::string expected) {
  return [expected](const ClientPacket& p, const std::vector<ClientPacket>&) -> std::string {
    return p.payload == expected ? "" : "unexpected packet from the client";
  };
}
auto decrypts_to_password(const RsaKey& key) {
  return [&key](const ClientPacket& p, const std::vector<ClientPacket>&) -> std::string {
    return key.decrypt(p.payload, scramble) == password + '\0' ? "" : "the RSA answer is not the password";
  };
}

// The greeting, a login on caching_sha2's fast path and its OK: the client is connected when the
// script goes on.
FakeServer& logged_in(FakeServer& server) {
  return server.send(0, greeting("caching_sha2_password"))
      .expect(login_answer_is_caching_sha2)
      .send(2, bytes({0x01, 0x03}))
      .send(3, ok_after_login);
}
FakeServer& answers_ping(FakeServer& server) {
  return server.expect(is_bytes(bytes({command::ping}))).send(1, ok_payload(0, 0, server_status::autocommit, 0));
}

Result<std::unique_ptr<Connection>> connect_and_ping(FakeServer& server, ConnectOptions options) {
  Result<std::unique_ptr<Connection>> out = fail(ErrorKind::usage, "not run");
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    out = co_await Connection::connect(ex, options, seconds(10));
    if (out) {
      auto pong = co_await (*out)->ping(seconds(5));
      EXPECT_TRUE(pong) << (pong ? "" : pong.error().text);
      co_await (*out)->close(seconds(2));
    }
  });
  server.join();
  return out;
}

TEST(FakeMySql8, CachingSha2FastPath) {
  FakeServer server;
  answers_ping(logged_in(server));
  server.start();
  auto conn = connect_and_ping(server, fake_options(server));
  ASSERT_TRUE(conn) << conn.error().text;
  EXPECT_EQ((*conn)->auth_plugin(), "caching_sha2_password");
  EXPECT_FALSE((*conn)->is_mariadb());
  EXPECT_EQ((*conn)->connection_id(), 4242u);
  EXPECT_EQ(server.failure(), "");
}

TEST(FakeMySql8, CachingSha2FullAuthenticationOverTlsSendsThePassword) {
  FakeServer server;
  server.send(0, greeting("caching_sha2_password", mysql8 | capability::ssl))
      .expect([](const ClientPacket& p, const std::vector<ClientPacket>&) -> std::string {
        return p.sequence == 1 && p.payload.size() == 32 ? "" : "no TLS request";
      })
      .start_tls()
      .expect(login_answer_is_caching_sha2)
      .send(3, bytes({0x01, 0x04}))
      .expect(is_bytes(password + '\0'))
      .send(5, ok_after_login);
  answers_ping(server);
  server.start();
  auto conn = connect_and_ping(server, fake_options(server, TlsMode::require));
  ASSERT_TRUE(conn) << conn.error().text;
  EXPECT_EQ(server.failure(), "");
  const auto received = server.received();
  ASSERT_EQ(received.size(), 4u);
  EXPECT_TRUE(received[1].over_tls && received[2].over_tls) << "the login and the password went inside TLS";
}

TEST(FakeMySql8, CachingSha2FullAuthenticationWithTheServersRsaKey) {
  const auto key = RsaKey::make();
  FakeServer server;
  server.send(0, greeting("caching_sha2_password"))
      .expect(login_answer_is_caching_sha2)
      .send(2, bytes({0x01, 0x04}))
      .expect(is_bytes(bytes({0x02})))
      .send(4, bytes({0x01}) + key.public_pem)
      .expect(decrypts_to_password(key))
      .send(6, ok_after_login);
  answers_ping(server);
  server.start();
  auto options = fake_options(server);
  options.login.allow_server_public_key = true;
  auto conn = connect_and_ping(server, options);
  ASSERT_TRUE(conn) << conn.error().text;
  EXPECT_EQ(server.failure(), "");
}

TEST(FakeMySql8, CachingSha2FullAuthenticationWithTheCallersKeyAsksForNone) {
  const auto key = RsaKey::make();
  FakeServer server;
  server.send(0, greeting("caching_sha2_password"))
      .expect(login_answer_is_caching_sha2)
      .send(2, bytes({0x01, 0x04}))
      .expect(decrypts_to_password(key))
      .send(4, ok_after_login);
  answers_ping(server);
  server.start();
  auto options = fake_options(server);
  options.login.server_public_key_pem = key.public_pem;
  auto conn = connect_and_ping(server, options);
  ASSERT_TRUE(conn) << conn.error().text;
  EXPECT_EQ(server.failure(), "");
}

TEST(FakeMySql8, Sha256PasswordAfterASwitchUsesTheServersKey) {
  const auto key = RsaKey::make();
  const std::string fresh = "ZYXWVUTSRQPONMLKJIHG";
  FakeServer server;
  server.send(0, greeting("mysql_native_password"))
      .expect([](const ClientPacket& p, const std::vector<ClientPacket>&) -> std::string {
        return native_answer_matches(answer_in_login(p.payload), password, scramble) ? "" : "wrong native answer";
      })
      .send(2, bytes({0xFE}) + cstr("sha256_password") + cstr(fresh))
      .expect(is_bytes(bytes({0x01})))
      .send(4, bytes({0x01}) + key.public_pem)
      .expect([&key, fresh](const ClientPacket& p, const std::vector<ClientPacket>&) -> std::string {
        return key.decrypt(p.payload, fresh) == password + '\0' ? "" : "the RSA answer does not use the new scramble";
      })
      .send(6, ok_after_login);
  answers_ping(server);
  server.start();
  auto options = fake_options(server);
  options.login.allow_server_public_key = true;
  auto conn = connect_and_ping(server, options);
  ASSERT_TRUE(conn) << conn.error().text;
  EXPECT_EQ((*conn)->auth_plugin(), "sha256_password");
  EXPECT_EQ(server.failure(), "");
}

TEST(FakeMySql8, FullAuthenticationWithoutTlsOrAllowedKeySendsNoPassword) {
  FakeServer server;
  server.send(0, greeting("caching_sha2_password")).expect(login_answer_is_caching_sha2).send(2, bytes({0x01, 0x04}));
  server.start();
  auto conn = connect_and_ping(server, fake_options(server));
  ASSERT_FALSE(conn);
  EXPECT_EQ(conn.error().kind, ErrorKind::authentication);
  EXPECT_EQ(server.received().size(), 1u) << "nothing after the login message";
}

// A connected client whose next command meets a faulty answer.
struct Fault {
  const char* name;
  std::function<void(FakeServer&)> answer_ping;  // after the client's ping arrived
  ErrorKind kind;
  std::string text;
};

TEST(FakeMySql8, FaultyAnswersBreakTheConnectionWithAClearError) {
  const Fault faults[] = {
      {"truncated packet", [](FakeServer& s) { s.send_raw(le(20, 3) + le(1, 1) + "short").close_connection(); },
       ErrorKind::io, "the server closed the connection"},
      {"wrong sequence id", [](FakeServer& s) { s.send(7, ok_payload(0, 0, 2, 0)); }, ErrorKind::protocol,
       "packet out of order: sequence number 7 where 1 was due"},
      {"huge length", [](FakeServer& s) { s.send_raw(le(0xFFFFFF, 3) + le(1, 1) + std::string(1000, 'a')); },
       ErrorKind::protocol, "the server sent a packet longer than the limit of 65536 bytes"},
      {"malformed OK", [](FakeServer& s) { s.send(1, bytes({0x00, 0x01})); }, ErrorKind::protocol,
       "malformed OK packet: it ends inside the last insert id"},
      {"rows for a ping", [](FakeServer& s) { s.send(1, lenenc(1)); }, ErrorKind::protocol,
       "unexpected result set for a command without one from the server"},
      {"silent peer", [](FakeServer&) {}, ErrorKind::timeout, "the operation timed out"},
  };
  for (const auto& f : faults) {
    FakeServer server;
    logged_in(server).expect(is_bytes(bytes({command::ping})));
    f.answer_ping(server);
    server.start();
    auto options = fake_options(server);
    options.max_packet = 65536;
    run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
      auto conn = co_await Connection::connect(ex, options, seconds(10));
      CO_ASSERT(conn);
      const auto limit = Limits::within(std::chrono::milliseconds(300));
      auto pong = co_await (*conn)->ping(limit);
      CO_ASSERT(!pong);
      EXPECT_EQ(pong.error().kind, f.kind) << f.name;
      EXPECT_EQ(pong.error().text, f.text) << f.name;
      EXPECT_TRUE((*conn)->broken()) << f.name;
      EXPECT_FALSE((*conn)->last_ok()) << f.name;
      auto again = co_await (*conn)->query("SELECT 1", seconds(1));
      CO_ASSERT(!again);
      EXPECT_EQ(again.error().kind, ErrorKind::broken) << f.name;
    });
    server.join();
  }
}

TEST(FakeMySql8, FaultsDuringTheLoginFailTheConnect) {
  struct Case {
    const char* name;
    std::function<void(FakeServer&)> script;
    ErrorKind kind;
    std::string text;
  };
  const Case cases[] = {
      {"closed before the greeting", [](FakeServer& s) { s.close_connection(); }, ErrorKind::io,
       "the server closed the connection"},
      {"greeting of another protocol", [](FakeServer& s) { s.send(0, bytes({9}) + cstr("3.23")); }, ErrorKind::protocol,
       "the server speaks protocol version 9, not 10"},
      {"greeting numbered 1", [](FakeServer& s) { s.send(1, greeting("mysql_native_password")); }, ErrorKind::protocol,
       "packet out of order: sequence number 1 where 0 was due"},
      {"silent after the login", [](FakeServer& s) { s.send(0, greeting("mysql_native_password")).expect(); },
       ErrorKind::timeout, "the operation timed out"},
      {"TLS required, not offered", [](FakeServer& s) { s.send(0, greeting("mysql_native_password")); },
       ErrorKind::tls_refused, "the server does not offer TLS"},
      {"cut answer to the login",
       [](FakeServer& s) { s.send(0, greeting("mysql_native_password")).expect().send_raw(le(9, 3) + le(2, 1) + "x").close_connection(); },
       ErrorKind::io, "the server closed the connection"},
  };
  for (const auto& c : cases) {
    FakeServer server;
    c.script(server);
    server.start();
    auto options = fake_options(server, c.kind == ErrorKind::tls_refused ? TlsMode::require : TlsMode::disable);
    run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
      const auto limit = Limits::within(std::chrono::milliseconds(500));
      auto conn = co_await Connection::connect(ex, options, limit);
      CO_ASSERT(!conn);
      EXPECT_EQ(conn.error().kind, c.kind) << c.name;
      EXPECT_EQ(conn.error().text, c.text) << c.name;
    });
    server.join();
  }
}

TEST(FakeMySql8, RowsCutShortMidStreamBreakTheConnection) {
  FakeServer server;
  logged_in(server)
      .expect()
      .send(1, lenenc(1))
      .send(2, column_payload("n", static_cast<std::uint8_t>(ColumnType::longlong)))
      .send(3, lenstr("1"))
      .send(4, bytes({0x05}) + "12")  // a row whose value is longer than the row
      .send(5, lenstr("3"));
  server.start();
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto conn = co_await Connection::connect(ex, fake_options(server), seconds(10));
    CO_ASSERT(conn);
    auto stream = co_await (*conn)->stream("SELECT n", seconds(5));
    CO_ASSERT(stream);
    auto first = co_await stream->next_result(seconds(5));
    CO_ASSERT(first && *first);
    RowBatch batch;
    auto rows = co_await stream->next_rows(batch, 10, seconds(5));
    CO_ASSERT(!rows);
    EXPECT_EQ(rows.error().text, "malformed row: a value is longer than the rest of the row");
    EXPECT_TRUE((*conn)->broken());
  });
  server.join();
}

}  // namespace
}  // namespace mywire::test
