#pragma once
// A pgwire connection to the real PostgreSQL test server over verified TLS, for core tests that
// read real results.

#include <gtest/gtest.h>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <sstream>

#include "pgwire/connection.hpp"
#include "support/test_servers.hpp"

namespace ondrel::testing {

inline Limits ten_seconds() { return Limits::within(std::chrono::seconds(10)); }

inline asio::awaitable<std::unique_ptr<pgwire::Connection>> open_test_postgres(const PostgresServer& pg,
                                                                              asio::any_io_executor executor) {
  pgwire::ConnectOptions options;
  options.host = pg.server_name;
  options.address = pg.host;
  options.port = static_cast<std::uint16_t>(pg.port);
  options.user = pg.user;
  options.database = pg.database;
  options.password = pg.password;
  options.tls = pgwire::TlsNegotiation::require;
  pgwire::TlsSettings tls;
  std::ifstream ca(pg.ca_file, std::ios::binary);
  std::stringstream pem;
  pem << ca.rdbuf();
  tls.roots_pem.push_back(pem.str());
  options.tls_connector = *pgwire::TlsConnector::build(tls);
  auto connection = co_await pgwire::Connection::connect(executor, std::move(options), ten_seconds());
  EXPECT_TRUE(connection) << (connection ? "" : connection.error().text);
  co_return connection ? std::move(*connection) : nullptr;
}

// The first cell of the last statement, or the error text prefixed with "error: ".
inline asio::awaitable<std::optional<std::string>> first_cell(pgwire::Connection& connection, std::string sql) {
  auto result = co_await connection.simple_query(sql, ten_seconds());
  if (!result) co_return "error: " + result.error().text;
  const auto cell = result->statements.back().rows.cell(0, 0);
  co_return cell ? std::optional<std::string>(std::string(*cell)) : std::nullopt;
}

}  // namespace ondrel::testing
