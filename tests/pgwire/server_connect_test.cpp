// Start-up against the real PostgreSQL test server: TLS modes, authentication methods, the
// caller's own stream and the Unix socket.
#include <openssl/pem.h>
#include <openssl/pkcs12.h>

#include <asio/use_awaitable.hpp>

#include "async_support.hpp"

namespace pgwire {
namespace {

using test::run_async;
using test::seconds;

struct Tls {
  TlsNegotiation negotiation;
  TlsVerify verify;
  bool with_ca;
  bool with_identity = false;
};

ConnectOptions options_for(const ondrel::testing::PostgresServer& pg, const std::string& user,
                           std::optional<std::string> password, const Tls& tls, const std::string& host = "localhost") {
  ConnectOptions o;
  o.host = host;
  o.address = pg.host;
  o.port = static_cast<std::uint16_t>(pg.port);
  o.user = user;
  o.database = pg.database;
  o.application_name = "pgwire tests";
  o.password = std::move(password);
  o.tls = tls.negotiation;
  o.connect_timeout = std::chrono::seconds(5);
  if (tls.negotiation != TlsNegotiation::disable) {
    TlsSettings settings;
    settings.verify = tls.verify;
    if (tls.with_ca) settings.roots_pem.push_back(test::read_file(pg.ca_file));
    if (tls.with_identity) {
      settings.identity = ClientIdentity{test::read_file(pg.client_cert_file), test::read_file(pg.client_key_file), {}, {}};
    }
    auto connector = TlsConnector::build(settings);
    EXPECT_TRUE(connector);
    if (connector) o.tls_connector = *connector;
  }
  return o;
}

asio::awaitable<std::string> scalar(Connection& c, const char* sql) {
  auto r = co_await c.simple_query(sql, seconds(10));
  if (!r || r->statements.empty() || r->statements[0].rows.empty()) co_return "<error>";
  auto cell = r->statements[0].rows.cell(0, 0);
  co_return cell ? std::string(*cell) : "<null>";
}

TEST(PgwireServer, TlsModesAgainstTheTestServer) {
  ONDREL_REQUIRE_POSTGRES(pg);
  struct Case {
    const char* what;
    Tls tls;
    std::string host;
    bool connects;
    const char* ssl;  // pg_stat_ssl.ssl for the session
  };
  const Case cases[] = {
      {"verify-full with the right name", {TlsNegotiation::require, TlsVerify::full, true}, "localhost", true, "t"},
      {"verify-full with the address as name", {TlsNegotiation::require, TlsVerify::full, true}, "127.0.0.1", true, "t"},
      {"verify-full with a wrong name", {TlsNegotiation::require, TlsVerify::full, true}, "db.example.com", false, ""},
      {"verify-ca with a wrong name", {TlsNegotiation::require, TlsVerify::chain, true}, "db.example.com", true, "t"},
      {"verify-ca against the system roots", {TlsNegotiation::require, TlsVerify::chain, false}, "localhost", false, ""},
      {"require accepts an unknown CA", {TlsNegotiation::require, TlsVerify::none, false}, "db.example.com", true, "t"},
      {"prefer takes TLS", {TlsNegotiation::prefer, TlsVerify::none, false}, "localhost", true, "t"},
      {"allow stays plain", {TlsNegotiation::allow, TlsVerify::none, false}, "localhost", true, "f"},
      {"disable", {TlsNegotiation::disable, TlsVerify::none, false}, "localhost", true, "f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
      auto conn = co_await Connection::connect(ex, options_for(pg, pg.user, pg.password, c.tls, c.host), seconds(10));
      EXPECT_EQ(static_cast<bool>(conn), c.connects) << (conn ? "" : conn.error().text);
      if (!conn) {
        EXPECT_EQ(conn.error().kind, ErrorKind::tls) << conn.error().text;
        co_return;
      }
      EXPECT_EQ(co_await scalar(**conn, "select ssl from pg_stat_ssl where pid = pg_backend_pid()"), c.ssl);
      EXPECT_EQ((*conn)->tls_protocol().empty(), std::string(c.ssl) == "f");
      EXPECT_FALSE((*conn)->parameter("server_version").empty());
      EXPECT_EQ(co_await scalar(**conn, "select current_setting('application_name')"), "pgwire tests");
      co_await (*conn)->close();
    });
  }
}

TEST(PgwireServer, AuthenticationMethods) {
  ONDREL_REQUIRE_POSTGRES(pg);
  const Tls plain{TlsNegotiation::disable, TlsVerify::none, false};
  const Tls verified{TlsNegotiation::require, TlsVerify::full, true};
  struct Case {
    const char* what;
    std::string user;
    std::optional<std::string> password;
    Tls tls;
    const char* sqlstate;  // empty: the login succeeds
  };
  const Case cases[] = {
      {"SCRAM without TLS", pg.user, pg.password, plain, ""},
      {"SCRAM-PLUS over TLS", pg.user, pg.password, verified, ""},
      {"MD5", pg.md5_user, pg.md5_password, plain, ""},
      {"SCRAM with a password SASLprep changes", pg.unicode_user, pg.unicode_password, verified, ""},
      {"wrong SCRAM password", pg.user, std::string("wrong"), verified, "28P01"},
      {"wrong MD5 password", pg.md5_user, std::string("wrong"), plain, "28P01"},
      {"pg_hba reject line", pg.reject_user, std::string("x"), plain, "28000"},
      {"client certificate", pg.cert_user, std::nullopt, {TlsNegotiation::require, TlsVerify::full, true, true}, ""},
      {"certificate user without a certificate", pg.cert_user, std::nullopt, verified, "28000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
      auto conn = co_await Connection::connect(ex, options_for(pg, c.user, c.password, c.tls), seconds(10));
      if (std::string_view(c.sqlstate).empty()) {
        CO_ASSERT(conn);
        EXPECT_EQ(co_await scalar(**conn, "select current_user"), c.user);
      } else {
        CO_ASSERT(!conn);
        EXPECT_EQ(conn.error().kind, ErrorKind::server);
        EXPECT_EQ(conn.error().sqlstate(), c.sqlstate);
      }
    });
  }
}

// The test server's client certificate and key as a PKCS#12 archive, built in memory.
std::string make_pkcs12(const std::string& cert_pem, const std::string& key_pem, const char* password) {
  BIO* cert_bio = BIO_new_mem_buf(cert_pem.data(), static_cast<int>(cert_pem.size()));
  BIO* key_bio = BIO_new_mem_buf(key_pem.data(), static_cast<int>(key_pem.size()));
  X509* cert = PEM_read_bio_X509(cert_bio, nullptr, nullptr, nullptr);
  EVP_PKEY* key = PEM_read_bio_PrivateKey(key_bio, nullptr, nullptr, nullptr);
  PKCS12* p12 = PKCS12_create(password, "client", key, cert, nullptr, 0, 0, 0, 0, 0);
  std::string out;
  if (p12 != nullptr) {
    unsigned char* der = nullptr;
    const int len = i2d_PKCS12(p12, &der);
    if (len > 0) out.assign(reinterpret_cast<const char*>(der), static_cast<std::size_t>(len));
    OPENSSL_free(der);
  }
  PKCS12_free(p12);
  EVP_PKEY_free(key);
  X509_free(cert);
  BIO_free(cert_bio);
  BIO_free(key_bio);
  return out;
}

TEST(PgwireServer, ClientIdentityFromPkcs12AndMismatchedKeys) {
  ONDREL_REQUIRE_POSTGRES(pg);
  const std::string cert = test::read_file(pg.client_cert_file);
  const std::string key = test::read_file(pg.client_key_file);
  const std::string archive = make_pkcs12(cert, key, "s3cret");
  ASSERT_FALSE(archive.empty());

  TlsSettings settings;
  settings.roots_pem.push_back(test::read_file(pg.ca_file));
  settings.identity = ClientIdentity{{}, {}, archive, "wrong"};
  auto wrong_password = TlsConnector::build(settings);
  ASSERT_FALSE(wrong_password);
  EXPECT_EQ(wrong_password.error().kind, wirestream::FailureKind::usage);

  // The CA's key is a valid key, but not the certificate's.
  const std::string ca_key_path = pg.ca_file.substr(0, pg.ca_file.size() - 3) + "key";
  settings.identity = ClientIdentity{cert, test::read_file(ca_key_path), {}, {}};
  auto mismatched = TlsConnector::build(settings);
  ASSERT_FALSE(mismatched);
  EXPECT_EQ(mismatched.error().kind, wirestream::FailureKind::usage);
  EXPECT_NE(mismatched.error().text.find("does not belong"), std::string::npos);

  settings.identity = ClientIdentity{{}, {}, archive, "s3cret"};
  auto connector = TlsConnector::build(settings);
  ASSERT_TRUE(connector) << connector.error().text;
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto o = options_for(pg, pg.cert_user, std::nullopt, {TlsNegotiation::disable, TlsVerify::full, true});
    o.tls = TlsNegotiation::require;
    o.tls_connector = *connector;
    auto conn = co_await Connection::connect(ex, std::move(o), seconds(10));
    CO_ASSERT(conn);
    EXPECT_EQ(co_await scalar(**conn, "select current_user"), pg.cert_user);
  });
}

TEST(PgwireServer, RunsOverTheCallersStreamAndTheUnixSocket) {
  ONDREL_REQUIRE_POSTGRES(pg);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    // A stream opened by the caller stands in for an SSH channel: TLS is checked against the
    // host name, not against how the bytes travel.
    auto stream = co_await pgwire::connect_tcp(ex, pg.host, static_cast<std::uint16_t>(pg.port), Keepalive{}, {}, seconds(5));
    CO_ASSERT(stream);
    auto conn = co_await Connection::connect_over(
        std::move(*stream), options_for(pg, pg.user, pg.password, {TlsNegotiation::require, TlsVerify::full, true}),
        seconds(10));
    CO_ASSERT(conn);
    EXPECT_FALSE((*conn)->tls_protocol().empty());
    EXPECT_EQ(co_await scalar(**conn, "select 6 * 7"), "42");
    EXPECT_FALSE((*conn)->cancel_target().reachable);
    auto cancel = co_await send_cancel_request(ex, (*conn)->cancel_target(), seconds(5));
    CO_ASSERT(!cancel);
    EXPECT_EQ(cancel.error().kind, ErrorKind::usage);

    ConnectOptions local;
    local.unix_socket = pg.socket_dir + "/.s.PGSQL." + std::to_string(pg.port);
    local.user = pg.superuser;
    local.database = pg.database;
    auto trusted = co_await Connection::connect(ex, local, seconds(10));
    CO_ASSERT(trusted);
    EXPECT_EQ(co_await scalar(**trusted, "select current_user"), pg.superuser);
  });
}

}  // namespace
}  // namespace pgwire
