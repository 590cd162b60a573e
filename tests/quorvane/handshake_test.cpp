#include <gtest/gtest.h>

#include <thread>

#include <cstdlib>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>

#include "support/tds/fake_server.hpp"
#include "support/tds/hex.hpp"
#include "quorvane/client/handshake.hpp"
#include "quorvane/tds/utf16.hpp"
#include "support/test_pki.hpp"

namespace quorvane {
namespace {

using test::cat;
using test::FakeTdsServer;
using test::RawBytes;
using ondrel::test_support::test_pki;
using Level = TdsEncryptionLevel;

Bytes as_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

RawBytes prelogin_answer(Level level, bool instance_rejected = false) {
  auto p = TdsPrelogin::make();
  p.encryption = level;
  if (instance_rejected) p.instance_name = std::string("\x01");
  Bytes out;
  EXPECT_TRUE(p.encode(out));
  return out;
}

RawBytes login_ack() {
  RawBytes body{1, 0x74, 0, 0, 4, 3};
  append_utf16le(body, "SQL");
  put_u32(body, 0x10000FA0);
  RawBytes t{0xAD};
  put_u16(t, static_cast<std::uint16_t>(body.size()));
  return cat(t, body);
}
RawBytes done() { return RawBytes{0xFD, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }
RawBytes error_token(std::uint32_t code, const std::string& text) {
  RawBytes body;
  put_u32(body, code);
  body.insert(body.end(), {1, 14});
  put_u16(body, static_cast<std::uint16_t>(text.size()));
  append_utf16le(body, text);
  body.insert(body.end(), {0, 0});
  put_u32(body, 1);
  RawBytes t{0xAA};
  put_u16(t, static_cast<std::uint16_t>(body.size()));
  return cat(t, body);
}
RawBytes routing(const std::string& host, std::uint16_t port) {
  RawBytes value{0};
  put_u16(value, port);
  put_u16(value, static_cast<std::uint16_t>(host.size()));
  append_utf16le(value, host);
  RawBytes body{20};
  put_u16(body, static_cast<std::uint16_t>(value.size()));
  body = cat(body, value);
  body.insert(body.end(), {0, 0});
  RawBytes t{0xE3};
  put_u16(t, static_cast<std::uint16_t>(body.size()));
  return cat(t, body);
}
RawBytes login_ok() { return cat(login_ack(), done()); }

TdsConfig sql_login_config(Level level) {
  TdsConfig c;
  c.host = "localhost";
  c.encryption = level;
  c.auth = TdsSqlLogin{"sa", SecretText::copy_of("Pa55word!")};
  c.client_host_name = "testhost";
  c.use_system_roots = false;
  c.trust_cert_ca_bundle(as_bytes(test_pki().ca_cert_pem));
  return c;
}

struct Outcome {
  std::unique_ptr<asio::io_context> io = std::make_unique<asio::io_context>();  // outlives the connection
  TdsResult<std::unique_ptr<TdsConnection>> result = fail(TdsError::protocol("not run"));
};

Outcome connect(FakeTdsServer& server, TdsConfig config, ondrel::Limits limits = {}) {
  server.start();
  Outcome out;
  asio::io_context& io = *out.io;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        asio::ip::tcp::socket socket(io);
        asio::error_code ec;
        co_await socket.async_connect({asio::ip::make_address("127.0.0.1"), server.port()},
                                      asio::redirect_error(asio::use_awaitable, ec));
        out.result = co_await connect_tds(std::move(config), std::make_unique<TcpByteStream>(std::move(socket)), limits);
      },
      asio::detached);
  io.run();
  return out;
}

// True when the LOGIN7 payload holds the password in its obfuscated form.
bool holds_obfuscated_password(const RawBytes& payload, std::string_view password) {
  Bytes wire;
  append_utf16le(wire, password);
  for (auto& b : wire) b = static_cast<std::uint8_t>(((b << 4) | (b >> 4)) ^ 0xA5);
  return std::search(payload.begin(), payload.end(), wire.begin(), wire.end()) != payload.end();
}

TEST(TdsEncryptionNegotiation, Table) {
  const Level server[] = {Level::Off, Level::On, Level::NotSupported, Level::Required, Level::Strict};
  struct Row {
    Level configured;
    const char* expected;  // one letter per server answer: F Off, O On, N NotSupported, S Strict, x refused
  };
  const Row rows[] = {{Level::Off, "FOOOO"}, {Level::On, "xOxOO"}, {Level::NotSupported, "OONOO"},
                      {Level::Required, "xOxOO"}, {Level::Strict, "SSSSS"}};
  for (const auto& row : rows) {
    for (int i = 0; i < 5; ++i) {
      auto got = negotiate_encryption(row.configured, server[i]);
      char c = 'x';
      if (got) c = *got == Level::Off ? 'F' : *got == Level::On ? 'O' : *got == Level::NotSupported ? 'N' : 'S';
      EXPECT_EQ(c, row.expected[i]) << encryption_level_name(row.configured) << " vs " << encryption_level_name(server[i]);
      if (!got) {
        EXPECT_EQ(got.error().message, "Server does not allow the requested encryption level.");
      }
    }
  }
}

TEST(TdsConfigNames, ServerNameAndSpn) {
  TdsConfig c;
  EXPECT_EQ(c.tls_server_name(), "localhost");
  EXPECT_EQ(c.service_principal_name(), "MSSQLSvc/localhost:1433");
  c.host = ".";
  c.instance_name = "SQLEXPRESS";
  EXPECT_EQ(c.tls_server_name(), "localhost");
  EXPECT_EQ(c.service_principal_name(), "MSSQLSvc/localhost:1434");
  c.host = "db1";
  c.port = 2000;
  c.cert_host_name = "db.example";
  EXPECT_EQ(c.tls_server_name(), "db.example");
  EXPECT_EQ(c.service_principal_name(), "MSSQLSvc/db1:2000");
}

TEST(TdsConfigTrustDeathTest, TrustChoicesExcludeEachOther) {
  EXPECT_DEATH(
      {
        TdsConfig c;
        c.trust_cert_ca_bundle(Bytes{1});
        c.trust_cert();
      },
      "'trust_cert' and 'trust_cert_ca'/'trust_cert_ca_bundle'/'trust_webpki_roots' are mutual exclusive! Only use one.");
  EXPECT_DEATH(
      {
        TdsConfig c;
        c.trust_cert();
        c.trust_cert_ca_bundle(Bytes{1});
      },
      "'trust_cert' and 'trust_cert_ca_bundle' are mutual exclusive! Only use one.");
}

TEST(TdsHandshake, PlainLoginWhenNeitherSideEncrypts) {
  FakeTdsServer server;
  server.expect_message().respond(prelogin_answer(Level::NotSupported)).expect_message().respond(login_ok());
  TdsConfig config = sql_login_config(Level::NotSupported);
  config.database = "shop";
  auto out = connect(server, std::move(config));
  ASSERT_TRUE(out.result) << out.result.error().display();
  EXPECT_EQ((*out.result)->context().tds_version, kTds74);
  out.result = fail(TdsError::protocol("closed"));  // close the client so the server can finish
  server.join();
  const auto msgs = server.received();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].type, 0x12);
  EXPECT_EQ(msgs[0].payload, prelogin_answer(Level::NotSupported));  // the client's offer has the same shape
  EXPECT_EQ(msgs[1].type, 0x10);
  EXPECT_FALSE(msgs[1].over_tls);
  EXPECT_TRUE(holds_obfuscated_password(msgs[1].payload, "Pa55word!"));
}

TEST(TdsHandshake, LoginResponses) {
  struct Case {
    const char* name;
    RawBytes response;
    TdsErrorKind kind;
    std::uint32_t code;
    const char* text;
  };
  const Case cases[] = {
      {"login failed", cat(error_token(18456, "Login failed for user 'sa'."), cat(error_token(1, "second"), done())),
       TdsErrorKind::Server, 18456, "Login failed for user 'sa'."},
      {"password expired",
       cat(error_token(18488, "Login failed for user 'sa'. Reason: The password of the account must be changed."), done()),
       TdsErrorKind::Server, 18488, "Login failed for user 'sa'. Reason: The password of the account must be changed."},
      {"routing", cat(routing("replica.example", 11433), cat(login_ack(), done())), TdsErrorKind::Routing, 0, ""},
      {"error wins over routing", cat(routing("r", 1), cat(error_token(18456, "no"), done())), TdsErrorKind::Server, 18456, "no"},
      {"no done", login_ack(), TdsErrorKind::Protocol, 0, "Never got DONE token."},
  };
  for (const auto& c : cases) {
    FakeTdsServer server;
    server.expect_message().respond(prelogin_answer(Level::NotSupported)).expect_message().respond(c.response);
    auto out = connect(server, sql_login_config(Level::NotSupported));
    ASSERT_FALSE(out.result) << c.name;
    const TdsError& e = out.result.error();
    EXPECT_EQ(e.kind, c.kind) << c.name << ": " << e.display();
    if (c.kind == TdsErrorKind::Server) {
      EXPECT_EQ(e.server.code, c.code) << c.name;
      EXPECT_EQ(e.server.message, c.text) << c.name;
    } else if (c.kind == TdsErrorKind::Routing) {
      EXPECT_EQ(e.host, "replica.example");
      EXPECT_EQ(e.port, 11433);
    } else {
      EXPECT_EQ(e.message, c.text) << c.name;
    }
    server.join();
    EXPECT_TRUE(server.client_closed()) << c.name << ": a failed handshake must close its socket";
  }
}

TEST(TdsHandshake, RefusalsBeforeAnyLoginTraffic) {
  {
    FakeTdsServer server;
    server.expect_message().respond(prelogin_answer(Level::Off));
    auto out = connect(server, sql_login_config(Level::Required));
    ASSERT_FALSE(out.result);
    EXPECT_EQ(out.result.error().message, "Server does not allow the requested encryption level.");
    server.join();
    EXPECT_EQ(server.received().size(), 1u);
    EXPECT_EQ(server.extra_bytes(), 0u);
    EXPECT_TRUE(server.client_closed());
  }
  {
    FakeTdsServer server;
    server.expect_message().respond(prelogin_answer(Level::NotSupported, true));
    TdsConfig config = sql_login_config(Level::NotSupported);
    config.instance_name = "SQLEXPRESS";
    auto out = connect(server, std::move(config));
    ASSERT_FALSE(out.result);
    EXPECT_EQ(out.result.error().message,
              "server rejected the requested instance \"SQLEXPRESS\" (INSTOPT validity byte was non-zero, got \"\x01\")");
    server.join();
    EXPECT_EQ(server.extra_bytes(), 0u);
  }
}

TEST(TdsHandshake, StalledHandshakeRunsOutOfItsBoundAndClosesTheSocket) {
  EXPECT_EQ(TdsConfig{}.handshake_timeout, std::chrono::seconds(15));
  FakeTdsServer server;
  server.expect_message().pause(std::chrono::milliseconds(1500));
  TdsConfig config = sql_login_config(Level::NotSupported);
  config.handshake_timeout = std::chrono::milliseconds(100);
  auto out = connect(server, std::move(config));
  ASSERT_FALSE(out.result);
  EXPECT_EQ(out.result.error().io_kind, IoKind::TimedOut);
  EXPECT_EQ(out.result.error().display(),
            "An error occurred during the attempt of performing I/O: the connection handshake (prelogin, TLS "
            "negotiation and login) did not complete within 100ms; the server accepted the TCP connection but did not "
            "finish the handshake in time (it may have stalled, or be responding too slowly for the configured "
            "bound). Turn the client's diagnostics up to the DEBUG level to see which stage was reached last, or "
            "change the bound with `Config::handshake_timeout`.");
  server.join();
  EXPECT_TRUE(server.client_closed());
}

// The caller's limits bound the whole connect on top of the handshake bound.
TEST(TdsHandshake, CallerLimitsStopAStalledStep) {
  struct Case {
    const char* name;
    bool cancel;  // the caller cancels while the server is silent, else its deadline passes
    IoKind kind;
    const char* message;
  };
  const Case cases[] = {
      {"deadline", false, IoKind::TimedOut, "deadline"},
      {"cancel", true, IoKind::Interrupted, "cancelled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTdsServer server;
    server.expect_message().pause(std::chrono::milliseconds(1500));
    ondrel::CancelToken token;
    const auto limits = ondrel::Limits::within(std::chrono::milliseconds(c.cancel ? 30000 : 100), token);
    std::thread canceller;
    if (c.cancel) {
      // From another thread, as a user's cancel arrives; the outcome is the same whenever it lands.
      canceller = std::thread([token] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        token.cancel();
      });
    }
    auto out = connect(server, sql_login_config(Level::NotSupported), limits);
    if (canceller.joinable()) canceller.join();
    ASSERT_FALSE(out.result);
    EXPECT_EQ(out.result.error().io_kind, c.kind);
    EXPECT_EQ(out.result.error().message, c.message);
    server.join();
    EXPECT_TRUE(server.client_closed());
  }
}

TEST(TdsHandshake, TlsInsidePreloginPackets) {
  FakeTdsServer server;
  server.expect_message()
      .respond(prelogin_answer(Level::On))
      .tls_handshake(true)
      .expect_message()
      .respond(login_ok());
  auto out = connect(server, sql_login_config(Level::Required));
  ASSERT_TRUE(out.result) << out.result.error().display();
  out.result = fail(TdsError::protocol("closed"));
  server.join();
  EXPECT_EQ(server.failure(), "");
  const auto tls = server.tls_record();
  EXPECT_TRUE(tls.handshake_done);
  EXPECT_EQ(tls.sni, "localhost");
  EXPECT_EQ(tls.alpn_selected, "");
  ASSERT_FALSE(tls.flight_packets.empty());
  for (const auto& p : tls.flight_packets) {
    EXPECT_EQ(p[0], 0x12);
    EXPECT_EQ(p[1], 0x01);
    EXPECT_EQ(std::size_t((p[2] << 8) | p[3]), p.size());
  }
  const auto msgs = server.received();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_FALSE(msgs[0].over_tls);
  EXPECT_TRUE(msgs[1].over_tls);
  EXPECT_EQ(msgs[1].type, 0x10);
}

TEST(TdsHandshake, TlsTwelveInsidePreloginPackets) {
  FakeTdsServer server;
  server.max_tls12();
  server.expect_message().respond(prelogin_answer(Level::On)).tls_handshake(true).expect_message().respond(login_ok());
  auto out = connect(server, sql_login_config(Level::Required));
  ASSERT_TRUE(out.result) << out.result.error().display();
  out.result = fail(TdsError::protocol("closed"));
  server.join();
  EXPECT_EQ(server.tls_record().version, "TLSv1.2");
  EXPECT_EQ(server.tls_record().flight_packets.size(), 2u);  // ClientHello, then key exchange with Finished
  ASSERT_EQ(server.received().size(), 2u);
  EXPECT_TRUE(server.received()[1].over_tls);
}

TEST(TdsHandshake, LoginOnlyEncryptionDropsTlsAfterLogin) {
  FakeTdsServer server;
  server.expect_message()
      .respond(prelogin_answer(Level::Off))
      .tls_handshake(true)
      .expect_message()
      .tls_off()
      .respond(login_ok());
  TdsConfig config = sql_login_config(Level::Off);
  auto out = connect(server, std::move(config));
  ASSERT_TRUE(out.result) << out.result.error().display();
  out.result = fail(TdsError::protocol("closed"));
  server.join();
  const auto msgs = server.received();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_TRUE(msgs[1].over_tls) << "the LOGIN7 must travel inside TLS";
}

TEST(TdsHandshake, CredentialsNeverLeaveInTheClearWhenEncryptionIsAsked) {
  // Configured Off against a server without TLS still tries TLS first: the LOGIN7 never goes out.
  FakeTdsServer server;
  server.expect_message().respond(prelogin_answer(Level::NotSupported)).expect_message().close_connection();
  auto out = connect(server, sql_login_config(Level::Off));
  ASSERT_FALSE(out.result);
  EXPECT_EQ(out.result.error().kind, TdsErrorKind::Tls);
  server.join();
  const auto msgs = server.received();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[1].type, 0x12) << "the second message is the TLS ClientHello, not a login";
  for (const auto& m : msgs) EXPECT_FALSE(holds_obfuscated_password(m.payload, "Pa55word!"));
}

TEST(TdsHandshake, StrictTlsBeforeTheFirstPacket) {
  FakeTdsServer server;
  server.tls_handshake(false)
      .expect_message()
      .respond(prelogin_answer(Level::NotSupported))
      .expect_message()
      .respond(login_ok());
  TdsConfig config = sql_login_config(Level::Strict);
  config.auth = TdsAccessToken{SecretText::copy_of("eyJ0b2tlbiI")};
  auto out = connect(server, std::move(config));
  ASSERT_TRUE(out.result) << out.result.error().display();
  out.result = fail(TdsError::protocol("closed"));
  server.join();
  EXPECT_EQ(server.tls_record().alpn_selected, "tds/8.0");
  EXPECT_TRUE(server.tls_record().flight_packets.empty());
  const auto msgs = server.received();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_TRUE(msgs[0].over_tls);
  auto offer = TdsPrelogin::decode(msgs[0].payload);
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->encryption, Level::Required);
  EXPECT_TRUE(offer->fed_auth_required);
  EXPECT_TRUE(msgs[1].over_tls);
  EXPECT_EQ(msgs[1].payload[27] & 0x10, 0x10);  // the token travels as the federated-authentication extension
}

TEST(TdsHandshake, TrustSettings) {
  struct Case {
    const char* name;
    std::function<void(TdsConfig&)> tweak;
    bool ok;
    const char* error_part;
  };
  const Case cases[] = {
      {"trusted CA", [](TdsConfig&) {}, true, ""},
      {"unrelated CA",
       [](TdsConfig& c) {
         c = TdsConfig{};
         c.host = "localhost";
         c.encryption = Level::Required;
         c.use_system_roots = false;
         c.trust_cert_ca_bundle(as_bytes(test_pki().other_ca_cert_pem));
       },
       false, "certificate verify failed"},
      {"host name mismatch", [](TdsConfig& c) { c.cert_host_name = "wrong.example"; }, false, "certificate verify failed"},
      {"IP address host", [](TdsConfig& c) { c.host = "127.0.0.1"; }, true, ""},
      {"trust all",
       [](TdsConfig& c) {
         c = TdsConfig{};
         c.host = "wrong.example";
         c.encryption = Level::Required;
         c.use_system_roots = false;
         c.trust_cert();
       },
       true, ""},
  };
  for (const auto& c : cases) {
    FakeTdsServer server;
    server.expect_message().respond(prelogin_answer(Level::On)).tls_handshake(true);
    if (c.ok) server.expect_message().respond(login_ok());
    TdsConfig config = sql_login_config(Level::Required);
    c.tweak(config);
    auto out = connect(server, std::move(config));
    EXPECT_EQ(static_cast<bool>(out.result), c.ok) << c.name << ": " << (out.result ? "" : out.result.error().display());
    if (!c.ok && !out.result) {
      EXPECT_EQ(out.result.error().kind, TdsErrorKind::Tls) << c.name;
      EXPECT_NE(out.result.error().message.find(c.error_part), std::string::npos) << c.name << ": " << out.result.error().message;
    }
    out.result = fail(TdsError::protocol("closed"));
    server.join();
    if (std::string(c.name) == "trust all") {
      EXPECT_EQ(server.tls_record().sni, "") << "trust-all sends no SNI";
    }
    if (!c.ok) {
      EXPECT_TRUE(server.client_closed()) << c.name;
    }
  }
}

TEST(TdsHandshake, ClientCertificateFromMemory) {
  {
    FakeTdsServer server;
    server.require_client_certificate();
    server.tls_handshake(false).expect_message().respond(prelogin_answer(Level::On)).expect_message().respond(login_ok());
    TdsConfig config = sql_login_config(Level::Strict);
    config.client_identity = TlsClientIdentity{as_bytes(test_pki().client_cert_pem), SecretText::copy_of(test_pki().client_key_pem), {}, {}};
    auto out = connect(server, std::move(config));
    ASSERT_TRUE(out.result) << out.result.error().display();
    out.result = fail(TdsError::protocol("closed"));
    server.join();
    EXPECT_TRUE(server.tls_record().client_certificate);
  }
  for (const char* password : {"p12-pass", "wrong"}) {
    const bool right = std::string(password) == "p12-pass";
    FakeTdsServer server;
    server.require_client_certificate();
    server.tls_handshake(false);
    if (right) server.expect_message().respond(prelogin_answer(Level::On)).expect_message().respond(login_ok());
    TdsConfig config = sql_login_config(Level::Strict);
    TlsClientIdentity id;
    id.pkcs12 = as_bytes(test_pki().client_pkcs12);
    id.pkcs12_password = SecretText::copy_of(password);
    config.client_identity = std::move(id);
    auto out = connect(server, std::move(config));
    EXPECT_EQ(static_cast<bool>(out.result), right) << password;
    if (!right && !out.result) {
      EXPECT_EQ(out.result.error().message, "client certificate cannot be read");
    }
    out.result = fail(TdsError::protocol("closed"));
    server.join();
    EXPECT_EQ(server.tls_record().client_certificate, right) << password;
  }
  {
    // A key that cannot be read fails before any TLS byte leaves.
    FakeTdsServer server;
    server.tls_handshake(false);
    TdsConfig config = sql_login_config(Level::Strict);
    config.client_identity = TlsClientIdentity{as_bytes(test_pki().client_cert_pem), SecretText::copy_of("not a key"), {}, {}};
    auto out = connect(server, std::move(config));
    ASSERT_FALSE(out.result);
    EXPECT_EQ(out.result.error().message, "client certificate key cannot be read");
    server.join();
    EXPECT_TRUE(server.tls_record().flight_packets.empty());
    EXPECT_FALSE(server.tls_record().handshake_done);
  }
}

TEST(TdsHandshake, TlsFramingEdgeCases) {
  {
    // A server flight split over two PRELOGIN packets reaches OpenSSL as one byte sequence; the
    // session then carries a query after login.
    FakeTdsServer server;
    server.split_flights();
    server.expect_message()
        .respond(prelogin_answer(Level::Required))
        .tls_handshake(true)
        .expect_message()
        .respond(login_ok())
        .expect_message()
        .respond(done());
    auto out = connect(server, sql_login_config(Level::On));
    ASSERT_TRUE(out.result) << out.result.error().display();
    TdsConnection& conn = **out.result;
    bool sent = false;
    asio::co_spawn(
        *out.io,
        [&]() -> asio::awaitable<void> {
          TdsSqlBatch batch{"select 1", 0};
          const ondrel::Limits limits;
          auto s = co_await conn.send(TdsPacketHeader::sql_batch(conn.context().next_packet_id()),
                                      [&](Bytes& b) { return batch.encode(b); }, limits);
          sent = static_cast<bool>(s);
          if (sent) sent = static_cast<bool>(co_await conn.read_packet(limits.deadline, limits.cancel));
        },
        asio::detached);
    out.io->restart();
    out.io->run();
    EXPECT_TRUE(sent);
    EXPECT_EQ(RawBytes(conn.unread().begin(), conn.unread().end()), done());
    out.result = fail(TdsError::protocol("closed"));
    server.join();
    const auto msgs = server.received();
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_TRUE(msgs[2].over_tls);
    EXPECT_EQ(msgs[2].type, 0x01);
  }
  {
    FakeTdsServer server;
    server.expect_message().respond(prelogin_answer(Level::On)).expect_message().send_raw(test::tds_packet(done(), 0x01, 0x04));
    auto out = connect(server, sql_login_config(Level::Required));
    ASSERT_FALSE(out.result);
    EXPECT_EQ(out.result.error().display(), "Error forming TLS connection: expected a pre-login packet during the TLS handshake");
    server.join();
    EXPECT_TRUE(server.client_closed());
  }
  {
    FakeTdsServer server;
    server.expect_message().respond(prelogin_answer(Level::On)).expect_message().send_raw(RawBytes{0x12, 0x01, 0x00, 0x07, 0, 0, 0, 0});
    auto out = connect(server, sql_login_config(Level::Required));
    ASSERT_FALSE(out.result);
    EXPECT_EQ(out.result.error().message, "pre-login packet length shorter than its header");
    server.join();
  }
}

// Plays the client side of an integrated sign-in without a Kerberos realm.
class ScriptedSspi final : public TdsSspiProvider {
 public:
  explicit ScriptedSspi(std::string* seen_spn, Bytes* seen_challenge) : spn_(seen_spn), challenge_(seen_challenge) {}
  TdsResult<Bytes> first_token(const std::string& spn) override {
    *spn_ = spn;
    return Bytes{'N', 'E', 'G', '1'};
  }
  TdsResult<std::optional<Bytes>> respond(std::span<const std::uint8_t> challenge) override {
    challenge_->assign(challenge.begin(), challenge.end());
    return std::optional<Bytes>(Bytes{'N', 'E', 'G', '2'});
  }

 private:
  std::string* spn_;
  Bytes* challenge_;
};

TEST(TdsHandshake, IntegratedSignInTokenExchange) {
  std::string spn;
  Bytes challenge;
  {
    FakeTdsServer server;
    server.expect_message()
        .respond(prelogin_answer(Level::On))
        .tls_handshake(true)
        .expect_message()
        .respond(RawBytes{0xED, 0x03, 0x00, 'C', 'H', 'L'})
        .expect_message()
        .respond(login_ok());
    TdsConfig config = sql_login_config(Level::Required);
    config.port = 1533;
    config.auth = TdsIntegrated{[&] { return std::make_unique<ScriptedSspi>(&spn, &challenge); }};
    auto out = connect(server, std::move(config));
    ASSERT_TRUE(out.result) << out.result.error().display();
    out.result = fail(TdsError::protocol("closed"));
    server.join();
    EXPECT_EQ(spn, "MSSQLSvc/localhost:1533");
    EXPECT_EQ(challenge, (Bytes{'C', 'H', 'L'}));
    const auto msgs = server.received();
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(msgs[1].payload[25] & 0x80, 0x80);  // fIntSecurity
    EXPECT_EQ(RawBytes(msgs[1].payload.end() - 4, msgs[1].payload.end()), (RawBytes{'N', 'E', 'G', '1'}));
    EXPECT_EQ(msgs[2].type, 0x11);
    EXPECT_EQ(msgs[2].payload, (RawBytes{'N', 'E', 'G', '2'}));
  }
  {
    // A server that refuses the first token with an ERROR and no SSPI token fails with that error.
    FakeTdsServer server;
    server.expect_message().respond(prelogin_answer(Level::On)).tls_handshake(true).expect_message().respond(
        cat(error_token(18452, "Login failed. The login is from an untrusted domain."), done()));
    TdsConfig config = sql_login_config(Level::Required);
    config.auth = TdsIntegrated{[&] { return std::make_unique<ScriptedSspi>(&spn, &challenge); }};
    auto out = connect(server, std::move(config));
    ASSERT_FALSE(out.result);
    EXPECT_EQ(out.result.error().server.code, 18452u);
    server.join();
  }
}

TEST(TdsHandshake, GssapiWithoutCredentialsFailsAsSspiError) {
  // Without a Kerberos ticket the real provider must fail cleanly, before any login traffic.
  ::setenv("KRB5CCNAME", "FILE:/nonexistent/quorvane-test-ccache", 1);
  FakeTdsServer server;
  server.expect_message().respond(prelogin_answer(Level::NotSupported));
  TdsConfig config = sql_login_config(Level::NotSupported);
  config.auth = TdsIntegrated{};
  auto out = connect(server, std::move(config));
  ASSERT_FALSE(out.result);
  EXPECT_EQ(out.result.error().kind, TdsErrorKind::Sspi) << out.result.error().display();
  server.join();
  EXPECT_EQ(server.received().size(), 1u);
}

}  // namespace
}  // namespace quorvane
