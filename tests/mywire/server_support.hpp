#pragma once
// Connecting to the real MariaDB test server in the tests.

#include <gtest/gtest.h>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "mywire/connection.hpp"
#include "support/run_async.hpp"
#include "support/test_servers.hpp"

namespace mywire::test {

using ondrel::testing::run_async;

inline Limits seconds(int n) { return Limits::within(std::chrono::seconds(n)); }

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The test server as `user`, dialled at its address; TLS as asked, verified against the test CA
// under the name `tls_name`.
inline ConnectOptions server_options(const ondrel::testing::MariaDbServer& my, const std::string& user,
                                     const std::string& password, TlsMode tls = TlsMode::disable,
                                     wirestream::TlsVerify verify = wirestream::TlsVerify::full,
                                     const std::string& tls_name = "localhost") {
  ConnectOptions o;
  o.host = tls_name;
  o.address = my.host;
  o.port = static_cast<std::uint16_t>(my.port);
  o.login.user = user;
  o.login.password = password;
  o.login.database = my.database;
  o.login.tls = tls;
  if (tls != TlsMode::disable) {
    wirestream::TlsSettings settings;
    settings.verify = verify;
    settings.roots_pem.push_back(read_file(my.ca_file));
    auto connector = wirestream::TlsConnector::build(settings);
    EXPECT_TRUE(connector);
    if (connector) o.tls_connector = *connector;
  }
  return o;
}

inline ConnectOptions server_options(const ondrel::testing::MariaDbServer& my) {
  return server_options(my, my.user, my.password);
}

// The first value of the first row of a text query, as text ("NULL" for NULL).
inline asio::awaitable<std::string> scalar(Connection& c, std::string_view sql) {
  auto result = co_await c.query(sql, seconds(10));
  if (!result) co_return "error: " + result.error().text;
  for (auto& set : result->results) {
    if (set.has_columns && set.rows.size() > 0) {
      auto cell = set.rows.cell(0, 0);
      co_return cell ? std::string(*cell) : std::string("NULL");
    }
  }
  co_return "no row";
}

}  // namespace mywire::test
