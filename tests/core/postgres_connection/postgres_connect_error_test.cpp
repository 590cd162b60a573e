// How each kind of failure to open a PostgreSQL connection becomes a connection code and text.
#include "core/postgres_connection/postgres_connect_error.hpp"

#include <gtest/gtest.h>

#include <asio/error.hpp>

namespace ondrel::postgres_connection {
namespace {

pgwire::Error server(std::string sqlstate, std::string message) {
  pgwire::ServerMessage m;
  m.fields = {{'S', "FATAL"}, {'C', std::move(sqlstate)}, {'M', std::move(message)}, {'D', "a detail"}};
  return pgwire::server_error(std::move(m));
}

pgwire::Error io(std::error_code code) { return pgwire::Error{pgwire::ErrorKind::io, "io", std::nullopt, code}; }
pgwire::Error kind(pgwire::ErrorKind k) { return pgwire::Error{k, "text", std::nullopt, {}}; }

TEST(PostgresConnectError, ClassifiesEveryKindOfFailure) {
  struct Case {
    const char* what;
    pgwire::Error error;
    ErrorCode code;
    std::string message;
  };
  const Case cases[] = {
      {"pg_hba reject", server("28000", "pg_hba.conf rejects connection for host \"127.0.0.1\", user \"x\""),
       ErrorCode::connection_host_not_allowed,
       "The server's access rules do not allow this user to connect from this host. This is not a password problem. "
       "Pg_hba.conf rejects connection for host \"127.0.0.1\", user \"x\"."},
      {"28000 without pg_hba", server("28000", "role \"x\" is not permitted to log in"),
       ErrorCode::connection_authentication_failed, "The server rejected the username or password."},
      {"wrong password", server("28P01", "password authentication failed for user \"x\""),
       ErrorCode::connection_authentication_failed, "The server rejected the username or password."},
      {"no database", server("3D000", "database \"nope\" does not exist"), ErrorCode::connection_database_not_found,
       "The selected database does not exist."},
      {"no CONNECT right", server("42501", "permission denied for database \"d\""),
       ErrorCode::connection_authorization_failed,
       "The server does not allow this user to connect to the selected database."},
      {"too many connections", server("53300", "sorry, too many clients already"),
       ErrorCode::connection_server_rejected, "The server rejected the connection. Sorry, too many clients already."},
      {"password asked, none given", kind(pgwire::ErrorKind::password_missing),
       ErrorCode::connection_authentication_failed, "The server rejected the username or password."},
      {"refused", io(asio::error::connection_refused), ErrorCode::connection_refused,
       "No database server accepted the connection at this host and port."},
      {"timed out (io)", io(asio::error::timed_out), ErrorCode::connection_timeout, "The connection attempt timed out."},
      {"client's connect timeout", kind(pgwire::ErrorKind::timeout), ErrorCode::connection_timeout,
       "The connection attempt timed out."},
      {"host not found", io(asio::error::host_not_found), ErrorCode::connection_name_resolution_failed,
       "Ondrel could not resolve the server's hostname."},
      {"address not available", io(std::make_error_code(std::errc::address_not_available)),
       ErrorCode::connection_name_resolution_failed, "Ondrel could not resolve the server's hostname."},
      {"network unreachable", io(asio::error::network_unreachable), ErrorCode::connection_unavailable,
       "Ondrel could not connect to the server."},
      {"reset", io(asio::error::connection_reset), ErrorCode::connection_unavailable,
       "Ondrel could not connect to the server."},
      {"TLS handshake", kind(pgwire::ErrorKind::tls), ErrorCode::connection_unavailable,
       "Ondrel could not connect to the server."},
      {"TLS refused under require", kind(pgwire::ErrorKind::tls_refused), ErrorCode::connection_unavailable,
       "Ondrel could not connect to the server."},
      {"SCRAM failure on our side", kind(pgwire::ErrorKind::authentication), ErrorCode::connection_unavailable,
       "Ondrel could not connect to the server."},
      {"protocol fault", kind(pgwire::ErrorKind::protocol), ErrorCode::connection_unavailable,
       "Ondrel could not connect to the server."},
  };
  for (const auto& c : cases) {
    const AppError error = classify_postgres_connect_error(c.error);
    EXPECT_EQ(error.code(), c.code) << c.what;
    EXPECT_EQ(error.message(), c.message) << c.what;
  }
}

}  // namespace
}  // namespace ondrel::postgres_connection
