// Streams two million rows through the client, decoding every value, and runs `mariadb -N -B -e`
// on the same query and server into /dev/null for comparison. Prints rows per second for both,
// their ratio, and the client's memory: peak resident size, and the most the read buffer and one
// batch ever held. Reads the server from the TEST_MY_* variables of the test servers.
//   bench_mywire_stream [rows]
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../support/bench_util.hpp"
#include "mywire/connection.hpp"
#include "mywire/value.hpp"

using ondrel::bench::env;
using ondrel::bench::peak_rss_kib;
using ondrel::bench::shell_quote;

int main(int argc, char** argv) {
  const long rows = argc > 1 ? std::atol(argv[1]) : 2'000'000;
  const std::string host = env("TEST_MY_HOST");
  const std::string port = env("TEST_MY_PORT");
  if (host.empty() || port.empty()) {
    std::fprintf(stderr, "set TEST_MY_* (source the test servers' env file)\n");
    return 2;
  }
  const std::string sql = "SELECT seq, CAST(seq AS CHAR), NOW(), seq*1.5 FROM seq_1_to_" + std::to_string(rows);

  mywire::ConnectOptions options;
  options.host = host;
  options.address = host;
  options.port = static_cast<std::uint16_t>(std::atoi(port.c_str()));
  options.login.user = env("TEST_MY_USER");
  options.login.password = env("TEST_MY_PASSWORD");
  options.login.database = env("TEST_MY_DB");
  options.login.tls = mywire::TlsMode::disable;

  long seen = 0;
  long values = 0;
  double checksum = 0;
  std::size_t peak_batch = 0;
  std::size_t peak_buffer = 0;
  std::string failure;
  double client_seconds = 0;
  asio::io_context io;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        const auto connect_limits = mywire::Limits::within(std::chrono::seconds(10));
        auto conn = co_await mywire::Connection::connect(io.get_executor(), options, connect_limits);
        if (!conn) {
          failure = conn.error().text;
          co_return;
        }
        const auto limits = mywire::Limits::within(std::chrono::minutes(5));
        const auto start = std::chrono::steady_clock::now();
        auto stream = co_await (*conn)->stream(sql, limits);
        if (!stream) {
          failure = stream.error().text;
          co_return;
        }
        auto first = co_await stream->next_result(limits);
        if (!first || !*first) {
          failure = first ? "no result set" : first.error().text;
          co_return;
        }
        const auto& columns = stream->columns();
        mywire::RowBatch batch;
        for (;;) {
          auto more = co_await stream->next_rows(batch, 4096, limits);
          if (!more) {
            failure = more.error().text;
            co_return;
          }
          for (std::size_t r = 0; r < batch.size(); ++r) {
            for (std::size_t c = 0; c < columns.size(); ++c) {
              auto v = mywire::decode_value(columns[c], batch.format(), batch.cell(r, c));
              if (!v) {
                failure = v.error().text;
                co_return;
              }
              ++values;
              if (const auto* u = std::get_if<std::uint64_t>(&*v)) checksum += static_cast<double>(*u);
            }
            ++seen;
          }
          peak_batch = std::max(peak_batch, batch.buffered_bytes());
          peak_buffer = std::max(peak_buffer, (*conn)->read_buffer_capacity());
          if (!*more) break;
        }
        client_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        co_await (*conn)->close(mywire::Limits::within(std::chrono::seconds(3)));
      },
      asio::detached);
  io.run();
  if (!failure.empty() || seen != rows) {
    std::fprintf(stderr, "mywire stream failed after %ld rows: %s\n", seen, failure.c_str());
    return 1;
  }

  // The mariadb client over the same plain connection, printing tab-separated rows to /dev/null.
  // The password travels in the environment, not on the command line.
  const std::string command = "MYSQL_PWD=" + shell_quote(env("TEST_MY_PASSWORD")) +
                              " mariadb --no-defaults --skip-ssl -N -B -h " + shell_quote(host) + " -P " +
                              shell_quote(port) + " -u " + shell_quote(env("TEST_MY_USER")) + " " +
                              shell_quote(env("TEST_MY_DB")) + " -e " + shell_quote(sql) + " > /dev/null";
  const auto cli_start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const double cli_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - cli_start).count();
  if (status != 0) {
    std::fprintf(stderr, "mariadb failed (status %d)\n", status);
    return 1;
  }

  const double ours = static_cast<double>(rows) / client_seconds;
  const double theirs = static_cast<double>(rows) / cli_seconds;
  std::printf("rows: %ld, values decoded: %ld (checksum %.0f)\n", rows, values, checksum);
  std::printf("mywire:         %.2f s, %.0f rows/s\n", client_seconds, ours);
  std::printf("mariadb -N -B:  %.2f s, %.0f rows/s\n", cli_seconds, theirs);
  std::printf("ratio (mywire / mariadb): %.2f\n", ours / theirs);
  std::printf("memory: peak RSS %ld KiB; read buffer at most %zu bytes; one batch at most %zu bytes\n", peak_rss_kib(),
              peak_buffer, peak_batch);
  return 0;
}
