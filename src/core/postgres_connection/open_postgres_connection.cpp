#include "core/postgres_connection/open_postgres_connection.hpp"

#include <utility>

#include "base/status_macros.hpp"
#include "core/address_race/host_addresses.hpp"
#include "core/address_race/race_connect.hpp"
#include "core/postgres_connection/postgres_connect_error.hpp"
#include "core/postgres_connection/postgres_session_facts.hpp"
#include "core/postgres_connection/postgres_tls_connector.hpp"
#include "platform/secret_bytes.hpp"

namespace ondrel::postgres_connection {
namespace {

// The link as the server sees it; nothing here fails the connect.
asio::awaitable<connections::TlsFacts> read_tls_facts(pgwire::Connection& client, bool tls_disabled, Limits limits) {
  connections::TlsFacts facts;
  if (tls_disabled) {
    facts.encrypted = false;
    co_return facts;
  }
  const std::string sql(kTlsFactsSql);
  auto result = co_await client.simple_query(sql, limits);
  if (!result || result->statements.empty() || result->statements.front().rows.empty()) co_return facts;
  const auto& rows = result->statements.front().rows;
  if (rows.column_count() < 2) co_return facts;
  if (const auto ssl = rows.cell(0, 0); ssl && (*ssl == "t" || *ssl == "f")) facts.encrypted = *ssl == "t";
  if (const auto version = rows.cell(0, 1)) facts.protocol = std::string(*version);
  co_return facts;
}

asio::awaitable<Expected<PostgresClient, AppError>> connect_over_tunnel(
    std::unique_ptr<pgwire::ByteStream> tunnel, pgwire::ConnectOptions options, Limits limits) {
  auto client = co_await pgwire::Connection::connect_over(std::move(tunnel), std::move(options), limits);
  if (!client) co_return Unexpected(classify_postgres_connect_error(client.error()));
  co_return std::move(*client);
}

}  // namespace

namespace {

std::shared_ptr<pgwire::ConnectOptions> hold_client_config(pgwire::ConnectOptions config) {
  return std::shared_ptr<pgwire::ConnectOptions>(new pgwire::ConnectOptions(std::move(config)),
                                                 [](pgwire::ConnectOptions* options) {
                                                   if (options->password) platform::wipe_string(*options->password);
                                                   delete options;
                                                 });
}

}  // namespace

std::shared_ptr<const pgwire::ConnectOptions> share_client_config(pgwire::ConnectOptions config) {
  return hold_client_config(std::move(config));
}

asio::awaitable<Expected<PostgresConnection, AppError>> open_postgres_connection(PostgresOpenRequest request,
                                                                                 Limits limits) {
  // From here the password is wiped however the connect ends.
  const std::shared_ptr<pgwire::ConnectOptions> config = hold_client_config(std::move(request.config));
  const bool tls_disabled = config->tls == pgwire::TlsNegotiation::disable;
  const std::string host = config->host;
  const std::uint16_t port = config->port;
  PostgresClient client;
  if (request.tunnel) {
    if (!tls_disabled) {
      ONDREL_CO_ASSIGN_OR_RETURN(config->tls_connector, build_tls_connector(request.verification, request.certificates));
    }
    // The client wipes the password of its copy once it has signed in.
    pgwire::ConnectOptions options = *config;
    auto tunnelled = co_await connect_over_tunnel(std::move(request.tunnel), std::move(options), limits);
    ONDREL_CO_ASSIGN_OR_RETURN(client, std::move(tunnelled));
  } else {
    const Limits resolve_limits{request.deadline, limits.cancel};
    auto addresses = co_await address_race::resolve_host_addresses(host, port, resolve_limits);
    if (!addresses) co_return Unexpected(std::move(addresses).error());
    // Built after the lookup, so an unknown host is reported before an unusable certificate.
    if (!tls_disabled) {
      ONDREL_CO_ASSIGN_OR_RETURN(config->tls_connector, build_tls_connector(request.verification, request.certificates));
    }
    auto attempt = postgres_address_attempt(config);
    const Limits race_limits{request.deadline, limits.cancel};
    auto winner = co_await address_race::race_connect<PostgresClient>(std::move(*addresses), race_limits, attempt);
    ONDREL_CO_ASSIGN_OR_RETURN(client, std::move(winner));
  }

  auto prepared = co_await prepare_postgres_session(*client, request.read_only, limits);
  ONDREL_CO_ASSIGN_OR_RETURN(PostgresSessionFacts facts, std::move(prepared));

  PostgresConnection connection;
  connection.summary.engine = "postgresql";
  connection.summary.host = host;
  connection.summary.port = port;
  connection.summary.database = facts.database;
  connection.summary.username = facts.user;
  connection.summary.server_version = facts.server_version;
  connection.summary.display_label = connections::session_display_label(facts.database, host);
  connection.summary.elapsed_ms = connections::elapsed_milliseconds_since(request.start);
  connection.backend_pid = facts.backend_pid;
  connection.backend_start = std::move(facts.backend_start);
  connection.cancel = client->cancel_target();
  if (request.report_tls) {
    const connections::TlsFacts tls = co_await read_tls_facts(*client, tls_disabled, limits);
    connection.summary.verification = connections::describe_connection_security(tls, request.security);
  }
  connection.client = std::move(client);
  co_return connection;
}

}  // namespace ondrel::postgres_connection
