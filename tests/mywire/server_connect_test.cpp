// Logging in to the real MariaDB server: each method, TLS with the name the caller chooses,
// refusals, compression, and a stream the caller brings.

#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/pkcs12.h>

#include "support/test_pki.hpp"
#include "server_support.hpp"

namespace mywire::test {
namespace {

TEST(MariaDbConnect, EachLoginMethodAndTls) {
  ONDREL_REQUIRE_MARIADB(my);
  struct Case {
    const char* name;
    std::string user;
    std::string password;
    TlsMode tls;
    std::string plugin;
  };
  const Case cases[] = {
      {"native", my.user, my.password, TlsMode::disable, "mysql_native_password"},
      {"native over TLS", my.user, my.password, TlsMode::require, "mysql_native_password"},
      {"ed25519", my.ed25519_user, my.ed25519_password, TlsMode::disable, "client_ed25519"},
      {"user that requires TLS", my.tls_user, my.tls_password, TlsMode::require, "mysql_native_password"},
  };
  for (const auto& c : cases) {
    run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
      auto conn = co_await Connection::connect(ex, server_options(my, c.user, c.password, c.tls), seconds(10));
      CO_ASSERT(conn);
      EXPECT_EQ((*conn)->auth_plugin(), c.plugin) << c.name;
      EXPECT_TRUE((*conn)->is_mariadb());
      EXPECT_NE((*conn)->connection_id(), 0u);
      const std::string cipher = co_await scalar(**conn, "SHOW SESSION STATUS LIKE 'Ssl_version'");
      const std::string user = co_await scalar(**conn, "SELECT CURRENT_USER()");
      EXPECT_EQ(user, c.user + "@127.0.0.1") << c.name;
      if (c.tls == TlsMode::require) {
        EXPECT_FALSE((*conn)->tls_protocol().empty()) << c.name;
      } else {
        EXPECT_TRUE((*conn)->tls_protocol().empty()) << c.name;
      }
      co_await (*conn)->close(seconds(3));
    });
  }
}

TEST(MariaDbConnect, RefusalsCarryTheServersErrorOrSayWhatFailed) {
  ONDREL_REQUIRE_MARIADB(my);
  const auto& pki = ondrel::test_support::test_pki();
  struct Case {
    const char* name;
    ConnectOptions options;
    ErrorKind kind;
    std::uint16_t server_code;
    std::string text_part;
  };
  auto foreign_ca = server_options(my, my.user, my.password, TlsMode::require);
  {
    wirestream::TlsSettings settings;
    settings.roots_pem.push_back(pki.other_ca_cert_pem);
    foreign_ca.tls_connector = *wirestream::TlsConnector::build(settings);
  }
  Case cases[] = {
      {"wrong password", server_options(my, my.user, "wrong"), ErrorKind::server, 1045, "Access denied"},
      {"wrong ed25519 password", server_options(my, my.ed25519_user, "wrong"), ErrorKind::server, 1045, "Access denied"},
      {"TLS user without TLS", server_options(my, my.tls_user, my.tls_password), ErrorKind::server, 1045, "Access denied"},
      {"certificate for another name",
       server_options(my, my.user, my.password, TlsMode::require, wirestream::TlsVerify::full, "db.example.org"),
       ErrorKind::tls, 0, "certificate verification failed"},
      {"certificate of another CA", foreign_ca, ErrorKind::tls, 0, "certificate verification failed"},
      {"unknown database", server_options(my), ErrorKind::server, 1049, "Unknown database"},
  };
  cases[5].options.login.database = "no_such_database_here";
  for (auto& c : cases) {
    run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
      auto conn = co_await Connection::connect(ex, c.options, seconds(10));
      CO_ASSERT(!conn);
      EXPECT_EQ(conn.error().kind, c.kind) << c.name << ": " << conn.error().text;
      EXPECT_EQ(conn.error().server_code(), c.server_code) << c.name;
      EXPECT_NE(conn.error().text.find(c.text_part), std::string::npos) << c.name << ": " << conn.error().text;
    });
  }
}

// A PKCS#12 archive of the test client certificate and key, made in memory.
std::string pkcs12_of(const std::string& cert_pem, const std::string& key_pem, const char* password) {
  BIO* cert_bio = BIO_new_mem_buf(cert_pem.data(), static_cast<int>(cert_pem.size()));
  X509* cert = PEM_read_bio_X509(cert_bio, nullptr, nullptr, nullptr);
  BIO_free(cert_bio);
  BIO* key_bio = BIO_new_mem_buf(key_pem.data(), static_cast<int>(key_pem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(key_bio, nullptr, nullptr, nullptr);
  BIO_free(key_bio);
  PKCS12* archive = PKCS12_create(password, "client", key, cert, nullptr, 0, 0, 0, 0, 0);
  unsigned char* der = nullptr;
  const int n = i2d_PKCS12(archive, &der);
  std::string out(reinterpret_cast<const char*>(der), static_cast<std::size_t>(n));
  OPENSSL_free(der);
  PKCS12_free(archive);
  X509_free(cert);
  EVP_PKEY_free(key);
  return out;
}

TEST(MariaDbConnect, ClientCertificateFromPkcs12OrPemInMemory) {
  ONDREL_REQUIRE_MARIADB(my);
  const std::string cert = read_file(my.client_cert_file);
  const std::string key = read_file(my.client_key_file);
  wirestream::ClientIdentity p12;
  p12.pkcs12 = pkcs12_of(cert, key, "p12 secret");
  p12.pkcs12_password = "p12 secret";
  wirestream::ClientIdentity pem;
  pem.certificate_pem = cert;
  pem.private_key_pem = key;
  struct Case {
    const char* name;
    std::optional<wirestream::ClientIdentity> identity;
    bool admitted;
  };
  const Case cases[] = {{"PKCS#12", p12, true}, {"PEM", pem, true}, {"no certificate", std::nullopt, false}};
  for (const auto& c : cases) {
    run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
      auto options = server_options(my, my.x509_user, my.x509_password, TlsMode::require);
      wirestream::TlsSettings settings;
      settings.roots_pem.push_back(read_file(my.ca_file));
      settings.identity = c.identity;
      auto connector = wirestream::TlsConnector::build(settings);
      CO_ASSERT(connector);
      options.tls_connector = *connector;
      auto conn = co_await Connection::connect(ex, options, seconds(10));
      EXPECT_EQ(static_cast<bool>(conn), c.admitted) << c.name;
      if (!c.admitted && !conn) {
        EXPECT_EQ(conn.error().server_code(), 1045) << c.name;
      }
    });
  }
  wirestream::ClientIdentity wrong = p12;
  wrong.pkcs12_password = "not it";
  wirestream::TlsSettings settings;
  settings.identity = wrong;
  auto refused = wirestream::TlsConnector::build(settings);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, "the PKCS#12 archive could not be opened (wrong password?)");
}

TEST(MariaDbConnect, ChainOnlyVerificationAcceptsAnyNameFromTheTrustedCa) {
  ONDREL_REQUIRE_MARIADB(my);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto options = server_options(my, my.user, my.password, TlsMode::require, wirestream::TlsVerify::chain, "db.example.org");
    auto conn = co_await Connection::connect(ex, options, seconds(10));
    CO_ASSERT(conn);
    EXPECT_FALSE((*conn)->tls_protocol().empty());
  });
}

TEST(MariaDbConnect, CompressionCarriesLargeAndManyValues) {
  ONDREL_REQUIRE_MARIADB(my);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto options = server_options(my);
    options.login.compress = true;
    auto conn = co_await Connection::connect(ex, options, seconds(10));
    CO_ASSERT(conn);
    Connection& c = **conn;
    EXPECT_TRUE(c.compressed());
    // A value longer than one packet chunk, and many small rows.
    auto big = co_await c.query("SELECT REPEAT('ab', 9000000), 'end'", seconds(30));
    CO_ASSERT(big);
    CO_ASSERT(big->results.size() == 1 && big->results[0].rows.size() == 1);
    EXPECT_EQ(big->results[0].rows.cell(0, 0)->size(), 18000000u);
    EXPECT_EQ(big->results[0].rows.cell(0, 1), "end");
    auto many = co_await c.query("SELECT seq, REPEAT('x', seq % 100) FROM seq_1_to_50000", seconds(30));
    CO_ASSERT(many);
    const auto& rows = many->results[0].rows;
    CO_ASSERT(rows.size() == 50000u);
    EXPECT_EQ(rows.cell(49999, 0), "50000");
    EXPECT_EQ(rows.cell(49999, 1)->size(), 0u);
    EXPECT_EQ(rows.cell(99, 1)->size(), 100u % 100);
    EXPECT_EQ(rows.cell(98, 1)->size(), 99u);
    // A long query text goes out compressed too.
    const std::string sql = "SELECT LENGTH('" + std::string(100000, 'q') + "')";
    EXPECT_EQ(co_await scalar(c, sql), "100000");
    EXPECT_TRUE(co_await c.ping(seconds(5)));
  });
}

TEST(MariaDbConnect, OverAStreamTheCallerOpenedWithTlsNamedByTheCaller) {
  ONDREL_REQUIRE_MARIADB(my);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    const auto port = static_cast<std::uint16_t>(my.port);
    const wirestream::Keepalive keepalive;
    auto stream = co_await wirestream::connect_tcp(ex, my.host, port, keepalive, std::chrono::milliseconds(0), seconds(5));
    CO_ASSERT(stream);
    auto options = server_options(my, my.tls_user, my.tls_password, TlsMode::require);
    options.address.clear();
    auto conn = co_await Connection::connect_over(std::move(*stream), options, seconds(10));
    CO_ASSERT(conn);
    EXPECT_FALSE((*conn)->tls_protocol().empty());
    EXPECT_EQ(co_await scalar(**conn, "SELECT 40 + 2"), "42");
  });
}

TEST(MariaDbConnect, InitialStatementsRunAfterLoginAndAFailingOneFailsTheConnect) {
  ONDREL_REQUIRE_MARIADB(my);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto options = server_options(my);
    options.init_statements = {"SET NAMES latin1", "SET @ondrel_marker = 'ready'"};
    auto conn = co_await Connection::connect(ex, options, seconds(10));
    CO_ASSERT(conn);
    EXPECT_EQ(co_await scalar(**conn, "SELECT @@character_set_client"), "latin1");
    EXPECT_EQ(co_await scalar(**conn, "SELECT @ondrel_marker"), "ready");
    options.init_statements = {"SET NAMES no_such_charset"};
    auto failed = co_await Connection::connect(ex, options, seconds(10));
    CO_ASSERT(!failed);
    EXPECT_EQ(failed.error().server_code(), 1115);
  });
}

}  // namespace
}  // namespace mywire::test
