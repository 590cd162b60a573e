// Opening PostgreSQL connections against the real test server (TLS on, with the test CA): each
// verification level with the right and a wrong name and an unknown CA, client certificates as
// PEM and PKCS#12, the server's refusals as connection codes, the race over ::1 and 127.0.0.1,
// the prepared session in one round trip and a cancel request over TLS.
#include "core/postgres_connection/open_postgres_connection.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include "core/postgres_connection/postgres_address_attempt.hpp"
#include "core/postgres_connection/postgres_cancel.hpp"
#include "core/postgres_connection/postgres_session_facts.hpp"
#include "core/postgres_connection/postgres_tls_connector.hpp"
#include "../../support/run_async.hpp"
#include "../../support/temp_folder.hpp"
#include "../../support/test_servers.hpp"

namespace ondrel::postgres_connection {
namespace {

using connection_security::ClientTlsMaterial;
using testing::PostgresServer;

struct Tls {
  Tls(pgwire::TlsNegotiation n = pgwire::TlsNegotiation::disable, pgwire::TlsVerify v = pgwire::TlsVerify::none,
      bool ca = false, std::string certificate = {})
      : negotiation(n), verify(v), with_ca(ca), client_certificate(std::move(certificate)) {}
  pgwire::TlsNegotiation negotiation;
  pgwire::TlsVerify verify;
  bool with_ca;
  std::string client_certificate;  // a path, PEM or .p12
};

ClientTlsMaterial material_for(const PostgresServer& pg, const Tls& tls) {
  profiles::ConnectionSecurityOptions security;
  if (tls.with_ca) security.caCertificatePath = pg.ca_file;
  security.clientCertificatePath = tls.client_certificate;
  if (!tls.client_certificate.empty() && !tls.client_certificate.ends_with(".p12")) {
    security.clientKeyPath = pg.client_key_file;
  }
  if (tls.client_certificate.ends_with(".p12")) security.clientCertificatePassword = "bundle-pw";
  auto material = connection_security::load_client_certificate_bundle(
      security, tls.negotiation != pgwire::TlsNegotiation::disable);
  EXPECT_TRUE(material) << material.error().message();
  return material ? std::move(*material) : ClientTlsMaterial{};
}

PostgresOpenRequest request_for(const PostgresServer& pg, const std::string& user, std::optional<std::string> password,
                                const Tls& tls, const std::string& host = "localhost") {
  PostgresOpenRequest request;
  request.config.host = host;
  request.config.port = static_cast<std::uint16_t>(pg.port);
  request.config.user = user;
  request.config.database = pg.database;
  request.config.application_name = "Ondrel";
  request.config.password = std::move(password);
  request.config.tls = tls.negotiation;
  request.config.connect_timeout = std::chrono::seconds(5);
  request.verification = tls.verify;
  request.certificates = material_for(pg, tls);
  request.deadline = Deadline::after(std::chrono::seconds(10));
  return request;
}

Expected<PostgresConnection, AppError> open(PostgresOpenRequest request) {
  std::optional<Expected<PostgresConnection, AppError>> outcome;
  testing::run_async([&](asio::any_io_executor) -> asio::awaitable<void> {
    auto result = co_await open_postgres_connection(std::move(request), Limits::within(std::chrono::seconds(10)));
    if (result) co_await result->client->close();
    outcome.emplace(std::move(result));
  });
  return std::move(*outcome);
}

// A PKCS#12 bundle of the test client certificate and key, made with the openssl tool.
std::string make_pkcs12(const PostgresServer& pg, const test_support::TempFolder& folder) {
  const std::string out = (folder.path() / "client.p12").string();
  const std::string command = "openssl pkcs12 -export -in '" + pg.client_cert_file + "' -inkey '" +
                              pg.client_key_file + "' -passout pass:bundle-pw -out '" + out + "' 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0);
  return out;
}

TEST(OpenPostgresConnectionServer, EachVerificationLevelAgainstTheTestCa) {
  ONDREL_REQUIRE_POSTGRES(pg);
  using pgwire::TlsNegotiation;
  using pgwire::TlsVerify;
  struct Case {
    const char* what;
    Tls tls;
    std::string host;  // the name checked against the certificate
    std::optional<ErrorCode> refused;
  };
  const Case cases[] = {
      {"disable", {TlsNegotiation::disable}, "localhost", std::nullopt},
      {"prefer accepts any certificate", {TlsNegotiation::prefer, TlsVerify::none}, "localhost", std::nullopt},
      {"require accepts any certificate", {TlsNegotiation::require, TlsVerify::none}, "localhost", std::nullopt},
      {"chain against the CA file", {TlsNegotiation::require, TlsVerify::chain, true}, "localhost", std::nullopt},
      {"full against the CA file", {TlsNegotiation::require, TlsVerify::full, true}, "localhost", std::nullopt},
      {"full with the address as name", {TlsNegotiation::require, TlsVerify::full, true}, "127.0.0.1", std::nullopt},
      {"full, unknown CA (system roots)", {TlsNegotiation::require, TlsVerify::full}, "localhost",
       ErrorCode::connection_unavailable},
      {"chain, unknown CA (system roots)", {TlsNegotiation::require, TlsVerify::chain}, "localhost",
       ErrorCode::connection_unavailable},
  };
  for (const auto& c : cases) {
    auto request = request_for(pg, pg.user, pg.password, c.tls, c.host);
    request.report_tls = true;
    auto result = open(std::move(request));
    if (c.refused) {
      ASSERT_FALSE(result) << c.what;
      EXPECT_EQ(result.error().code(), *c.refused) << c.what << ": " << result.error().message();
      continue;
    }
    ASSERT_TRUE(result) << c.what << ": " << result.error().message();
    const auto& verification = result->summary.verification;
    ASSERT_TRUE(verification) << c.what;
    const bool tls = c.tls.negotiation != TlsNegotiation::disable;
    EXPECT_EQ(verification->encrypted, std::optional<bool>(tls)) << c.what;
    EXPECT_EQ(verification->protocol.has_value(), tls) << c.what;
  }
}

TEST(OpenPostgresConnectionServer, CertificateNameIsTheHostNotTheAddressDialled) {
  ONDREL_REQUIRE_POSTGRES(pg);
  struct Case {
    const char* what;
    pgwire::TlsVerify verify;
    std::string host;
    bool connects;
  };
  const Case cases[] = {
      {"full, name in the certificate", pgwire::TlsVerify::full, "localhost", true},
      {"full, wrong name", pgwire::TlsVerify::full, "wrong.example", false},
      {"chain, wrong name", pgwire::TlsVerify::chain, "wrong.example", true},
      {"none, wrong name", pgwire::TlsVerify::none, "wrong.example", true},
  };
  for (const auto& c : cases) {
    auto request = request_for(pg, pg.user, pg.password, {pgwire::TlsNegotiation::require, c.verify, true}, c.host);
    request.config.tls_connector = *build_tls_connector(c.verify, request.certificates);
    auto config = share_client_config(std::move(request.config));
    std::optional<Expected<PostgresClient, AppError>> outcome;
    testing::run_async([&](asio::any_io_executor) -> asio::awaitable<void> {
      auto client = co_await connect_postgres_address(config, asio::ip::make_address(pg.host),
                                                      Limits::within(std::chrono::seconds(10)));
      if (client) co_await (*client)->close();
      outcome.emplace(std::move(client));
    });
    EXPECT_EQ(outcome->has_value(), c.connects) << c.what;
    if (!c.connects && !*outcome) {
      EXPECT_EQ(outcome->error().code(), ErrorCode::connection_unavailable) << c.what;
    }
  }
}

TEST(OpenPostgresConnectionServer, ClientCertificateAsPemAndPkcs12) {
  ONDREL_REQUIRE_POSTGRES(pg);
  test_support::TempFolder folder;
  const std::string p12 = make_pkcs12(pg, folder);
  struct Case {
    const char* what;
    Tls tls;
  };
  const Case cases[] = {
      {"PEM, full verification", {pgwire::TlsNegotiation::require, pgwire::TlsVerify::full, true, pg.client_cert_file}},
      {"PKCS#12, full verification", {pgwire::TlsNegotiation::require, pgwire::TlsVerify::full, true, p12}},
      {"PEM under require: the configured certificate is still presented",
       {pgwire::TlsNegotiation::require, pgwire::TlsVerify::none, false, pg.client_cert_file}},
  };
  for (const auto& c : cases) {
    auto result = open(request_for(pg, pg.cert_user, std::nullopt, c.tls));
    ASSERT_TRUE(result) << c.what << ": " << result.error().message();
    EXPECT_EQ(result->summary.username, pg.cert_user) << c.what;
  }
  // Without the certificate the cert-only user has no way in.
  auto without = open(request_for(pg, pg.cert_user, std::nullopt, {pgwire::TlsNegotiation::require,
                                                                   pgwire::TlsVerify::full, true}));
  ASSERT_FALSE(without);
  EXPECT_EQ(without.error().code(), ErrorCode::connection_authentication_failed) << without.error().message();
}

TEST(OpenPostgresConnectionServer, ServerRefusalsBecomeConnectionCodes) {
  ONDREL_REQUIRE_POSTGRES(pg);
  const Tls tls{pgwire::TlsNegotiation::require, pgwire::TlsVerify::full, true};
  struct Case {
    const char* what;
    std::string user;
    std::optional<std::string> password;
    std::string database;
    ErrorCode code;
  };
  const Case cases[] = {
      {"wrong password", pg.user, "not-the-password", pg.database, ErrorCode::connection_authentication_failed},
      {"no password given", pg.user, std::nullopt, pg.database, ErrorCode::connection_authentication_failed},
      {"pg_hba reject line", pg.reject_user, pg.password, pg.database, ErrorCode::connection_host_not_allowed},
      {"no such database", pg.user, pg.password, "no_such_database", ErrorCode::connection_database_not_found},
  };
  for (const auto& c : cases) {
    auto request = request_for(pg, c.user, c.password, tls);
    request.config.database = c.database;
    auto result = open(std::move(request));
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error().code(), c.code) << c.what << ": " << result.error().message();
    if (c.code == ErrorCode::connection_host_not_allowed) {
      // The server's own sentence follows, capitalised, as the detail.
      EXPECT_TRUE(result.error().message().starts_with(
          "The server's access rules do not allow this user to connect from this host. This is not a password "
          "problem. Pg_hba.conf rejects connection"))
          << result.error().message();
    }
  }
}

TEST(OpenPostgresConnectionServer, SummaryDescribesTheSession) {
  ONDREL_REQUIRE_POSTGRES(pg);
  auto result = open(request_for(pg, pg.user, pg.password, {}));
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(result->summary.engine, "postgresql");
  EXPECT_EQ(result->summary.host, "localhost");
  EXPECT_EQ(result->summary.database, pg.database);
  EXPECT_EQ(result->summary.username, pg.user);
  EXPECT_TRUE(result->summary.server_version.starts_with("15")) << result->summary.server_version;
  EXPECT_EQ(result->summary.display_label, pg.database + " \xC2\xB7 localhost");
  EXPECT_GT(result->backend_pid, 0);
  EXPECT_FALSE(result->backend_start.empty());
  EXPECT_FALSE(result->summary.verification) << "only a connection test reports TLS";
}

// Forwards bytes between the client and the test server and records what the client sent in each
// read, so a test can see which requests travelled together.
class RecordingProxy {
 public:
  RecordingProxy(asio::any_io_executor executor, std::uint16_t server_port)
      : executor_(executor),
        acceptor_(executor, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0)),
        server_port_(server_port) {
    asio::co_spawn(executor, accept(), asio::detached);
  }
  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
  const std::vector<std::string>& client_chunks() const { return client_chunks_; }
  void stop() {
    asio::error_code ignored;
    acceptor_.close(ignored);
    for (auto& socket : sockets_) socket->close(ignored);
  }

 private:
  asio::awaitable<void> accept() {
    asio::error_code error;
    auto token = asio::redirect_error(asio::use_awaitable, error);
    auto client = std::make_shared<asio::ip::tcp::socket>(co_await acceptor_.async_accept(token));
    if (error) co_return;
    auto server = std::make_shared<asio::ip::tcp::socket>(executor_);
    const asio::ip::tcp::endpoint target(asio::ip::address_v4::loopback(), server_port_);
    co_await server->async_connect(target, token);
    if (error) co_return;
    sockets_ = {client, server};
    asio::co_spawn(executor_, pump(client, server, true), asio::detached);
    asio::co_spawn(executor_, pump(server, client, false), asio::detached);
  }
  asio::awaitable<void> pump(std::shared_ptr<asio::ip::tcp::socket> from, std::shared_ptr<asio::ip::tcp::socket> to,
                             bool from_client) {
    std::array<char, 65536> buffer{};
    for (;;) {
      asio::error_code error;
      auto token = asio::redirect_error(asio::use_awaitable, error);
      const std::size_t n = co_await from->async_read_some(asio::buffer(buffer), token);
      if (error) break;
      if (from_client) client_chunks_.emplace_back(buffer.data(), n);
      co_await asio::async_write(*to, asio::buffer(buffer.data(), n), token);
      if (error) break;
    }
    asio::error_code ignored;
    to->shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  }
  asio::any_io_executor executor_;
  asio::ip::tcp::acceptor acceptor_;
  std::uint16_t server_port_;
  std::vector<std::shared_ptr<asio::ip::tcp::socket>> sockets_;
  std::vector<std::string> client_chunks_;
};

// Listens on ::1 at the port given (0: any free one) and accepts without ever answering.
class SilentIpv6Listener {
 public:
  SilentIpv6Listener(asio::any_io_executor executor, std::uint16_t port)
      : acceptor_(executor, asio::ip::tcp::endpoint(asio::ip::address_v6::loopback(), port)) {
    asio::co_spawn(executor, accept(), asio::detached);
  }
  ~SilentIpv6Listener() { stop(); }
  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
  void stop() {
    asio::error_code ignored;
    acceptor_.close(ignored);
    for (auto& socket : accepted_) socket.close(ignored);
  }
  std::size_t accepted() const { return accepted_.size(); }
  // True once every accepted connection has been closed by the client.
  bool all_closed_by_peer() {
    for (auto& socket : accepted_) {
      // Whatever the client sent first (its start-up request) is still unread.
      std::array<char, 512> bytes{};
      asio::error_code error;
      socket.non_blocking(true, error);
      while (!error) socket.read_some(asio::buffer(bytes), error);
      if (error != asio::error::eof && error != asio::error::connection_reset) return false;
    }
    return true;
  }

 private:
  asio::awaitable<void> accept() {
    for (;;) {
      asio::error_code error;
      auto token = asio::redirect_error(asio::use_awaitable, error);
      asio::ip::tcp::socket socket = co_await acceptor_.async_accept(token);
      if (error) co_return;
      accepted_.push_back(std::move(socket));
    }
  }
  asio::ip::tcp::acceptor acceptor_;
  std::deque<asio::ip::tcp::socket> accepted_;
};

// Races ::1 and 127.0.0.1 at one port of their own: 127.0.0.1 forwards to the test server, ::1
// refuses or, with `silent_ipv6`, accepts and never answers.
Expected<PostgresClient, AppError> race_over_both_loopbacks(const PostgresServer& pg, bool silent_ipv6) {
  std::optional<Expected<PostgresClient, AppError>> outcome;
  testing::run_async([&](asio::any_io_executor executor) -> asio::awaitable<void> {
    RecordingProxy ipv4(executor, static_cast<std::uint16_t>(pg.port));
    std::unique_ptr<SilentIpv6Listener> ipv6;
    if (silent_ipv6) ipv6 = std::make_unique<SilentIpv6Listener>(executor, ipv4.port());
    auto request = request_for(pg, pg.user, pg.password, {});
    request.config.port = ipv4.port();
    auto attempt = postgres_address_attempt(share_client_config(std::move(request.config)));
    const address_race::AddressList addresses{asio::ip::make_address("::1"), asio::ip::make_address("127.0.0.1")};
    const Limits limits = Limits::within(std::chrono::seconds(10));
    auto result = co_await address_race::race_connect<PostgresClient>(addresses, limits, attempt);
    if (ipv6) {
      EXPECT_EQ(ipv6->accepted(), 1u);
      EXPECT_TRUE(ipv6->all_closed_by_peer()) << "the losing attempt left its socket open";
    }
    if (result) co_await (*result)->close();
    ipv4.stop();
    outcome.emplace(std::move(result));
  });
  return std::move(*outcome);
}

TEST(OpenPostgresConnectionServer, RaceOverIpv6AndIpv4) {
  ONDREL_REQUIRE_POSTGRES(pg);
  // Nothing listens on ::1: refused, and the IPv4 address wins without the refusal being seen.
  auto refused_first = race_over_both_loopbacks(pg, false);
  EXPECT_TRUE(refused_first) << refused_first.error().message();
  // A silent listener on ::1: the IPv4 attempt starts after the stagger and wins; the silent one
  // is cancelled and its socket closed.
  auto silent_first = race_over_both_loopbacks(pg, true);
  EXPECT_TRUE(silent_first) << silent_first.error().message();
}

TEST(OpenPostgresConnectionServer, ServerThatNeverAnswersTimesOutWithTheTriedList) {
  ONDREL_REQUIRE_POSTGRES(pg);
  auto request = request_for(pg, pg.user, pg.password, {pgwire::TlsNegotiation::prefer, pgwire::TlsVerify::none}, "::1");
  request.deadline = Deadline::after(std::chrono::milliseconds(1500));
  std::optional<Expected<PostgresConnection, AppError>> outcome;
  testing::run_async([&](asio::any_io_executor executor) -> asio::awaitable<void> {
    SilentIpv6Listener listener(executor, 0);
    request.config.port = listener.port();
    auto result = co_await open_postgres_connection(std::move(request), Limits::within(std::chrono::seconds(10)));
    listener.stop();
    outcome.emplace(std::move(result));
  });
  ASSERT_FALSE(*outcome);
  EXPECT_EQ(outcome->error().code(), ErrorCode::connection_timeout);
  EXPECT_EQ(outcome->error().message(), "The connection attempt timed out. Tried ::1.");
}

TEST(OpenPostgresConnectionServer, ReadOnlyDefaultAndSessionFactsTravelTogether) {
  ONDREL_REQUIRE_POSTGRES(pg);
  std::vector<std::string> chunks;
  std::string read_only_setting;
  std::string write_error;
  testing::run_async([&](asio::any_io_executor executor) -> asio::awaitable<void> {
    RecordingProxy proxy(executor, static_cast<std::uint16_t>(pg.port));
    auto request = request_for(pg, pg.user, pg.password, {}, "127.0.0.1");
    request.config.port = proxy.port();
    request.read_only = true;
    auto result = co_await open_postgres_connection(std::move(request), Limits::within(std::chrono::seconds(10)));
    CO_ASSERT(result.has_value());
    auto& client = *result->client;
    auto shown = co_await client.simple_query("SHOW default_transaction_read_only", Limits::within(std::chrono::seconds(10)));
    if (shown) read_only_setting = std::string(*shown->statements.front().rows.cell(0, 0));
    auto write = co_await client.simple_query("CREATE TEMP TABLE t(x int); CREATE TABLE ondrel_ro_probe(x int)",
                                              Limits::within(std::chrono::seconds(10)));
    if (!write) write_error = std::string(write.error().sqlstate());
    co_await client.close();
    chunks = proxy.client_chunks();
    proxy.stop();
  });
  EXPECT_EQ(read_only_setting, "on");
  EXPECT_EQ(write_error, "25006") << "a later transaction must start read-only";
  // Both requests left in one write, the read-only default first.
  bool together = false;
  for (const auto& chunk : chunks) {
    const auto set = chunk.find(kReadOnlyDefaultSql);
    const auto facts = chunk.find(kSessionFactsSql);
    if (set != std::string::npos && facts != std::string::npos) together = set < facts;
  }
  EXPECT_TRUE(together);
}

TEST(OpenPostgresConnectionServer, CancelRequestOverTls) {
  ONDREL_REQUIRE_POSTGRES(pg);
  std::string sqlstate;
  bool delivered = false;
  testing::run_async([&](asio::any_io_executor executor) -> asio::awaitable<void> {
    auto result = co_await open_postgres_connection(
        request_for(pg, pg.user, pg.password, {pgwire::TlsNegotiation::require, pgwire::TlsVerify::full, true}),
        Limits::within(std::chrono::seconds(10)));
    CO_ASSERT(result.has_value());
    CO_ASSERT(result->cancel.tls);
    auto watcher = co_await open_postgres_connection(request_for(pg, pg.user, pg.password, {}),
                                                     Limits::within(std::chrono::seconds(10)));
    CO_ASSERT(watcher.has_value());
    bool finished = false;
    pgwire::Connection* sleeper = result->client.get();
    asio::co_spawn(
        executor,
        [&]() -> asio::awaitable<void> {
          auto slept = co_await sleeper->simple_query("SELECT pg_sleep(60)", Limits::within(std::chrono::seconds(90)));
          if (!slept) sqlstate = std::string(slept.error().sqlstate());
          finished = true;
        },
        asio::detached);
    // Wait until the server runs the sleep, then cancel it from a connection of its own.
    const std::string running = "SELECT count(*) FROM pg_stat_activity WHERE pid = " +
                                std::to_string(result->backend_pid) + " AND state = 'active'";
    const Deadline give_up = Deadline::after(std::chrono::seconds(20));
    asio::steady_timer pause(executor);
    for (;;) {
      auto active = co_await watcher->client->simple_query(running, Limits::within(std::chrono::seconds(10)));
      CO_ASSERT(active.has_value());
      if (active->statements.front().rows.cell(0, 0) == std::optional<std::string_view>("1")) break;
      CO_ASSERT(!give_up.expired());
      pause.expires_after(std::chrono::milliseconds(10));
      co_await pause.async_wait(asio::use_awaitable);
    }
    delivered = co_await cancel_postgres_query(result->cancel, Limits::within(std::chrono::seconds(10)));
    while (!finished && !give_up.expired()) {
      pause.expires_after(std::chrono::milliseconds(10));
      co_await pause.async_wait(asio::use_awaitable);
    }
    co_await result->client->close();
    co_await watcher->client->close();
  });
  EXPECT_TRUE(delivered);
  EXPECT_EQ(sqlstate, "57014") << "the statement was not cancelled";
}

TEST(OpenPostgresConnectionServer, CancelWithoutAnAddressSendsNothing) {
  PostgresCancelHandle tunnelled;  // a session over a caller's stream has no address
  bool delivered = true;
  testing::run_async([&](asio::any_io_executor) -> asio::awaitable<void> {
    delivered = co_await cancel_postgres_query(tunnelled, Limits::within(std::chrono::seconds(1)));
  });
  EXPECT_FALSE(delivered);
}

}  // namespace
}  // namespace ondrel::postgres_connection
