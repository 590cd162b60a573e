#pragma once
// A connection manager whose PostgreSQL connector reaches the real test server, for the tests that
// follow a profile's session from opening to its end on a real backend.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include <asio/this_coro.hpp>

#include "core/connections/connection_manager.hpp"
#include "core/postgres_connection/postgres_connector.hpp"
#include "core/runtime/runtime.hpp"
#include "../postgres_test_connection.hpp"
#include "../runtime/task_helpers.hpp"
#include "support/test_servers.hpp"

namespace ondrel::postgres_connection::testing {

using ondrel::testing::PostgresServer;

// The single text of the first cell of a query's first statement; none for no row or NULL.
inline std::optional<std::string> first_cell_of(const pgwire::Result<pgwire::QueryResult>& result) {
  if (!result || result->statements.empty()) return std::nullopt;
  const auto& rows = result->statements.front().rows;
  if (rows.empty() || rows.column_count() == 0) return std::nullopt;
  auto cell = rows.cell(0, 0);
  if (!cell) return std::nullopt;
  return std::string(*cell);
}

// Connects the profile's host, port, database and sign-in to the test server with verified TLS
// through the engine's own connect (address race, read-only default, session facts).
inline PostgresConnectFunction direct_test_connect(PostgresServer pg) {
  return [pg](const profiles::SavedProfile& profile,
              bool read_only) -> asio::awaitable<Expected<PostgresSessionConnection, AppError>> {
    PostgresOpenRequest request;
    request.config.host = profile.host;
    request.config.port = profile.port;
    request.config.user = profile.username;
    request.config.database = profile.database;
    request.config.application_name = "Ondrel";
    request.config.password = profile.password;
    request.config.tls = pgwire::TlsNegotiation::require;
    request.config.connect_timeout = std::chrono::seconds(5);
    request.verification = pgwire::TlsVerify::full;
    auto material = connection_security::load_client_certificate_bundle(profile.security, true);
    if (!material) co_return Unexpected(std::move(material).error());
    request.certificates = std::move(*material);
    request.deadline = Deadline::after(std::chrono::seconds(10));
    request.read_only = read_only;
    Limits limits = ondrel::testing::ten_seconds();
    auto opened = co_await open_postgres_connection(std::move(request), std::move(limits));
    if (!opened) co_return Unexpected(std::move(opened).error());
    co_return session_connection_of(std::move(*opened));
  };
}

inline profiles::SavedProfile server_profile(const PostgresServer& pg, std::string id, bool locked) {
  profiles::SavedProfile profile;
  profile.id = std::move(id);
  profile.engine = "postgresql";
  profile.host = pg.server_name;
  profile.port = static_cast<std::uint16_t>(pg.port);
  profile.database = pg.database;
  profile.username = pg.user;
  profile.password = pg.password;
  profile.sslMode = "verify-full";
  profile.connectTimeoutSeconds = 10;
  profile.locked = locked;
  profile.security = profiles::ConnectionSecurityOptions{};
  profile.security->caCertificatePath = pg.ca_file;
  return profile;
}

class RealPostgresManagerTest : public ::testing::Test {
 protected:
  template <class F>
  auto run(F make) {
    return runtime::testing::block_on(rt, std::move(make));
  }

  // A manager whose PostgreSQL engine connects with `connect`.
  void use_connect(PostgresConnectFunction connect) {
    connections::EngineConnectors connectors;
    connectors.postgres = std::make_shared<PostgresConnector>(rt.executor(), std::move(connect));
    manager = std::make_shared<connections::ConnectionManager>(std::move(connectors));
  }

  std::shared_ptr<connections::DatabaseSession> shared_session(const std::string& profile_id) {
    return run([this, profile_id]() { return manager->find_postgres_session(profile_id); });
  }

public:
  // One statement on a connection of the test's own.
  pgwire::Result<pgwire::QueryResult> admin_query(const PostgresServer& pg, std::string sql) {
    return run([&pg, sql]() -> asio::awaitable<pgwire::Result<pgwire::QueryResult>> {
      auto executor = co_await asio::this_coro::executor;
      auto connection = co_await ondrel::testing::open_test_postgres(pg, executor);
      if (!connection) co_return pgwire::fail(pgwire::ErrorKind::io, "no admin connection");
      Limits limits = ondrel::testing::ten_seconds();
      auto result = co_await connection->simple_query(sql, std::move(limits));
      co_await connection->close();
      co_return result;
    });
  }

protected:
  runtime::Runtime rt{runtime::RuntimeOptions{4, {}}};
  std::shared_ptr<connections::ConnectionManager> manager;
};

}  // namespace ondrel::postgres_connection::testing
