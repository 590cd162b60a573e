#pragma once
// Opening one live PostgreSQL connection for settings whose secret, sign-in token and tunnel the
// caller has already dealt with: over the tunnel's stream, or by racing the host's addresses;
// then the session is prepared and described.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <asio/awaitable.hpp>

#include "base/expected.hpp"
#include "base/limits.hpp"
#include "contracts/error.hpp"
#include "core/connection_security/client_certificate_bundle.hpp"
#include "core/connections/session_summary.hpp"
#include "core/postgres_connection/postgres_address_attempt.hpp"
#include "core/postgres_connection/postgres_cancel.hpp"
#include "pgwire/connection.hpp"

namespace ondrel::postgres_connection {

struct PostgresOpenRequest {
  // The client configuration: host (also the TLS server name), port, database, user, application
  // name, password when there is one, TLS negotiation, connect timeout per TCP connect and
  // keepalive. No address and no connector: the race fills in the one, this call builds the other.
  pgwire::ConnectOptions config;
  pgwire::TlsVerify verification = pgwire::TlsVerify::full;
  connection_security::ClientTlsMaterial certificates;
  std::unique_ptr<pgwire::ByteStream> tunnel;  // a stream that already leads to the server
  Deadline deadline = Deadline::never();       // ends the race's attempts
  Clock::time_point start = Clock::now();      // the summary's elapsed time counts from here
  bool read_only = false;
  bool report_tls = false;
  connections::SecuritySettingsFacts security;  // for the verification record
};

struct PostgresConnection {
  PostgresClient client;
  connections::SessionSummary summary;
  std::int32_t backend_pid = 0;
  std::string backend_start;
  PostgresCancelHandle cancel;
};

// `limits` bounds the start-up over a tunnel and the session's preparation; the race ends at
// `request.deadline`. Failures: the race's (name not resolved, timed out with the tried addresses,
// an attempt's classified error), the connector's, connection_unavailable when the session-facts
// row is missing or unusable, sql_execution_failed when the read-only default is refused. A
// connection that fails after it was made is closed.
asio::awaitable<Expected<PostgresConnection, AppError>> open_postgres_connection(PostgresOpenRequest request,
                                                                                 Limits limits);

// The configuration shared by the race's attempts; its password is wiped when the last attempt
// lets go of it.
std::shared_ptr<const pgwire::ConnectOptions> share_client_config(pgwire::ConnectOptions config);

inline constexpr std::string_view kTlsFactsSql =
    "SELECT ssl, version FROM pg_catalog.pg_stat_ssl WHERE pid = pg_backend_pid()";

}  // namespace ondrel::postgres_connection
