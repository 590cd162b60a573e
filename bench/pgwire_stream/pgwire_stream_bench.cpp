// Streams two million rows through the client, decoding every value, and runs `psql -At -c` on
// the same query and server for comparison. Prints rows per second for both, their ratio and the
// client's peak memory. Reads the server from the TEST_PG_* variables of the test servers.
//   bench_pgwire_stream [rows]
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../support/bench_util.hpp"
#include "pgwire/connection.hpp"
#include "pgwire/value.hpp"

using ondrel::bench::env;
using ondrel::bench::peak_rss_kib;
using ondrel::bench::shell_quote;
using ondrel::bench::read_file;

int main(int argc, char** argv) {
  const long rows = argc > 1 ? std::atol(argv[1]) : 2'000'000;
  const std::string host = env("TEST_PG_HOST");
  const std::string port = env("TEST_PG_PORT");
  if (host.empty() || port.empty()) {
    std::fprintf(stderr, "set TEST_PG_* (source the test servers' env file)\n");
    return 2;
  }
  const std::string sql = "select g, g::text, now(), g*1.5 from generate_series(1, " + std::to_string(rows) + ") g";

  pgwire::ConnectOptions options;
  options.host = env("TEST_PG_SERVER_NAME").empty() ? "localhost" : env("TEST_PG_SERVER_NAME");
  options.address = host;
  options.port = static_cast<std::uint16_t>(std::atoi(port.c_str()));
  options.user = env("TEST_PG_USER");
  options.password = env("TEST_PG_PASSWORD");
  options.database = env("TEST_PG_DB");
  options.tls = pgwire::TlsNegotiation::require;
  pgwire::TlsSettings tls;
  tls.verify = pgwire::TlsVerify::full;
  tls.roots_pem.push_back(read_file(env("TEST_PG_CA_FILE")));
  auto connector = pgwire::TlsConnector::build(tls);
  if (!connector) {
    std::fprintf(stderr, "TLS: %s\n", connector.error().text.c_str());
    return 1;
  }
  options.tls_connector = *connector;

  long seen = 0;
  double checksum = 0;
  std::string failure;
  double client_seconds = 0;
  asio::io_context io;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        auto conn = co_await pgwire::Connection::connect(io.get_executor(), options,
                                                         ondrel::Limits::within(std::chrono::seconds(10)));
        if (!conn) {
          failure = conn.error().text;
          co_return;
        }
        const auto start = std::chrono::steady_clock::now();
        auto stream = co_await (*conn)->stream(pgwire::Request::extended(sql, {}, pgwire::Format::binary),
                                               ondrel::Limits::within(std::chrono::minutes(5)));
        if (!stream) {
          failure = stream.error().text;
          co_return;
        }
        pgwire::RowBatch batch;
        const auto& columns = stream->columns();
        for (;;) {
          auto more = co_await stream->next(batch, 4096, ondrel::Limits::within(std::chrono::minutes(5)));
          if (!more) {
            failure = more.error().text;
            co_return;
          }
          for (std::size_t r = 0; r < batch.size(); ++r) {
            for (std::size_t c = 0; c < columns.size(); ++c) {
              const auto cell = batch.cell(r, c);
              if (!cell) continue;
              auto v = pgwire::decode_value(columns[c].type_oid, columns[c].format, *cell);
              if (!v) {
                failure = v.error().text;
                co_return;
              }
              if (const auto* i = std::get_if<std::int64_t>(&v->v)) checksum += static_cast<double>(*i);
            }
            ++seen;
          }
          if (!*more) break;
        }
        client_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        co_await (*conn)->close();
      },
      asio::detached);
  io.run();
  if (!failure.empty() || seen != rows) {
    std::fprintf(stderr, "pgwire stream failed after %ld rows: %s\n", seen, failure.c_str());
    return 1;
  }

  // psql over the same TLS mode, printing unaligned tuples into /dev/null.
  const std::string conninfo = "host=" + options.host + " hostaddr=" + host + " port=" + port + " dbname=" +
                               options.database + " user=" + options.user + " sslmode=verify-full sslrootcert=" +
                               env("TEST_PG_CA_FILE");
  const std::string command = "PGPASSWORD=" + shell_quote(env("TEST_PG_PASSWORD")) + " psql -X -At -d " +
                              shell_quote(conninfo) + " -c " + shell_quote(sql) + " > /dev/null";
  const auto psql_start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const double psql_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - psql_start).count();
  if (status != 0) {
    std::fprintf(stderr, "psql failed (status %d)\n", status);
    return 1;
  }

  const double client_rate = static_cast<double>(rows) / client_seconds;
  const double psql_rate = static_cast<double>(rows) / psql_seconds;
  std::printf("rows: %ld (checksum %.0f)\n", rows, checksum);
  std::printf("pgwire stream + decode: %.3f s, %.0f rows/s\n", client_seconds, client_rate);
  std::printf("psql -At -c:            %.3f s, %.0f rows/s\n", psql_seconds, psql_rate);
  std::printf("ratio pgwire/psql: %.2f\n", client_rate / psql_rate);
  std::printf("pgwire peak RSS: %ld KiB\n", peak_rss_kib());
  return 0;
}
