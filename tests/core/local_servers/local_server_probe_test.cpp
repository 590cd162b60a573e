// The local server probe against the real test servers and against stand-ins on loopback ports
// that answer, answer wrongly, stay silent, stall or close.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/local_servers/handshake_recognition.hpp"
#include "core/local_servers/local_server_probe.hpp"
#include "fake_listener.hpp"
#include "support/run_async.hpp"
#include "support/test_servers.hpp"

namespace ondrel::local_servers {
namespace {

using testing::Behaviour;
using testing::Bytes;
using testing::FakeListener;
using ::ondrel::testing::run_async;

// Long enough for a loaded test machine: a probe whose candidates all answer or refuse ends as
// soon as they have, so only the tests about silence wait for a limit, and they use the real one.
constexpr std::chrono::seconds kGenerousLimit{20};

const asio::ip::address kV4 = asio::ip::address_v4::loopback();
const asio::ip::address kV6 = asio::ip::address_v6::loopback();

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A MySQL-protocol greeting packet: header (length, sequence 0), protocol 10, version, NUL.
Bytes mysql_greeting(std::string_view version) {
  Bytes payload = {10};
  payload.insert(payload.end(), version.begin(), version.end());
  payload.push_back(0);
  const Bytes rest = {0x2A, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0, 0xFF, 0xF7};
  payload.insert(payload.end(), rest.begin(), rest.end());
  Bytes packet = {static_cast<std::uint8_t>(payload.size()), 0, 0, 0};
  packet.insert(packet.end(), payload.begin(), payload.end());
  return packet;
}

// SQL Server's pre-login answer as a tabular-result packet: VERSION 15.0.2000, ENCRYPTION not
// supported, INSTOPT, THREADID (empty) and MARS.
Bytes sqlserver_prelogin_answer() {
  return {0x04, 0x01, 0x00, 0x2B, 0x00, 0x00, 0x01, 0x00,
          0x00, 0x00, 0x1A, 0x00, 0x06, 0x01, 0x00, 0x20, 0x00, 0x01, 0x02, 0x00, 0x21, 0x00, 0x01,
          0x03, 0x00, 0x22, 0x00, 0x00, 0x04, 0x00, 0x22, 0x00, 0x01, 0xFF,
          0x0F, 0x00, 0x07, 0xD0, 0x00, 0x00, 0x02, 0x00, 0x00};
}

std::shared_ptr<FakeListener> postgres_fake(asio::any_io_executor ex, std::string_view answer,
                                            asio::ip::address address = kV4, Behaviour behaviour = Behaviour::answer) {
  return FakeListener::make(ex, address, kPostgresSslRequest.size(), bytes_of(answer), behaviour);
}

std::shared_ptr<FakeListener> mysql_fake(asio::any_io_executor ex, Bytes greeting, Behaviour behaviour = Behaviour::answer) {
  return FakeListener::make(ex, kV4, 0, std::move(greeting), behaviour);
}

std::shared_ptr<FakeListener> sqlserver_fake(asio::any_io_executor ex, Bytes answer, Behaviour behaviour = Behaviour::answer) {
  return FakeListener::make(ex, kV4, kSqlServerPrelogin.size(), std::move(answer), behaviour);
}

// The five candidate rows with the given ports in place of the usual ones.
std::vector<LocalServerCandidate> candidates_on(const std::vector<std::uint16_t>& ports) {
  std::vector<LocalServerCandidate> candidates(kLocalServerCandidates.begin(), kLocalServerCandidates.end());
  for (std::size_t i = 0; i < candidates.size(); ++i) candidates[i].port = ports.at(i);
  return candidates;
}

void stop_all(const std::vector<std::shared_ptr<FakeListener>>& fakes) {
  for (const auto& fake : fakes) fake->stop();
}

TEST(LocalServerProbe, RecognisesEachEngineByItsHandshake) {
  run_async([](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto pg = postgres_fake(ex, "S");
    auto pg_plain = postgres_fake(ex, "N");
    auto maria = mysql_fake(ex, mysql_greeting("10.11.6-MariaDB-0+deb12u1"));
    auto mysql = mysql_fake(ex, mysql_greeting("8.0.36"));
    auto mssql = sqlserver_fake(ex, sqlserver_prelogin_answer());
    const std::vector fakes = {pg, pg_plain, maria, mysql, mssql};
    const auto candidates = candidates_on({pg->port(), pg_plain->port(), maria->port(), mysql->port(), mssql->port()});
    const std::vector<std::uint16_t> no_skips;
    const auto found = co_await probe_local_database_servers(candidates, no_skips, kGenerousLimit);
    stop_all(fakes);
    EXPECT_EQ(found, (std::vector<LocalDatabaseServer>{{"postgresql", pg->port()},
                                                       {"postgresql", pg_plain->port()},
                                                       {"mariadb", maria->port()},
                                                       {"mysql", mysql->port()},
                                                       {"sqlserver", mssql->port()}}));
    // One request each and nothing after it: no start-up message, no login, no credentials.
    EXPECT_EQ(pg->received(), Bytes(kPostgresSslRequest.begin(), kPostgresSslRequest.end()));
    EXPECT_EQ(maria->received(), Bytes{});
    EXPECT_EQ(mssql->received(), Bytes(kSqlServerPrelogin.begin(), kSqlServerPrelogin.end()));
  });
}

TEST(LocalServerProbe, MysqlErrorGreetingCountsAsMysql) {
  run_async([](asio::any_io_executor ex) -> asio::awaitable<void> {
    const std::string refusal = "\xFFj\x04Host '127.0.0.1' is not allowed to connect to this server";
    Bytes packet = {static_cast<std::uint8_t>(refusal.size()), 0, 0, 0};
    packet.insert(packet.end(), refusal.begin(), refusal.end());
    auto refused = mysql_fake(ex, packet);
    const auto candidates = candidates_on({1, 2, refused->port(), 4, 5});
    const std::vector<std::uint16_t> skips = {1, 2, 4, 5};
    const auto found = co_await probe_local_database_servers(candidates, skips, kGenerousLimit);
    refused->stop();
    EXPECT_EQ(found, (std::vector<LocalDatabaseServer>{{"mysql", refused->port()}}));
  });
}

TEST(LocalServerProbe, WrongAnswersAndClosedConnectionsAreNotListed) {
  Bytes late_sequence = mysql_greeting("8.0.36");
  late_sequence[3] = 1;
  Bytes oversized = mysql_greeting("8.0.36");
  oversized[1] = 0x04;  // announces 1024 + n bytes
  Bytes unknown_option = sqlserver_prelogin_answer();
  unknown_option[8] = 0x09;
  Bytes short_version = sqlserver_prelogin_answer();
  short_version[12] = 0x05;
  Bytes wrong_type = sqlserver_prelogin_answer();
  wrong_type[0] = 0x12;
  struct Case {
    const char* name;
    ServerProbe probe;
    Bytes answer;
    Behaviour behaviour;
  };
  const std::vector<Case> cases = {
      {"PostgreSQL error byte", ServerProbe::postgres, bytes_of("E"), Behaviour::answer},
      {"PostgreSQL port closes", ServerProbe::postgres, {}, Behaviour::close_at_once},
      {"greeting with sequence 1", ServerProbe::mysql_family, late_sequence, Behaviour::answer},
      {"greeting over 1024 bytes", ServerProbe::mysql_family, oversized, Behaviour::answer},
      {"greeting of protocol 9", ServerProbe::mysql_family, Bytes{5, 0, 0, 0, 9, '3', '.', '2', 0}, Behaviour::answer},
      {"MySQL port closes", ServerProbe::mysql_family, {}, Behaviour::close_at_once},
      {"greeting cut short, then close", ServerProbe::mysql_family, Bytes{0x50, 0, 0, 0, 10, '8'},
       Behaviour::answer_and_close},
      {"PostgreSQL answer cut to nothing, then close", ServerProbe::postgres, {}, Behaviour::answer_and_close},
      {"pre-login option token 9", ServerProbe::sqlserver, unknown_option, Behaviour::answer},
      {"pre-login version of 5 bytes", ServerProbe::sqlserver, short_version, Behaviour::answer},
      {"answer of the pre-login type", ServerProbe::sqlserver, wrong_type, Behaviour::answer},
      {"an HTTP server on the SQL Server port", ServerProbe::sqlserver, bytes_of("HTTP/1.1 400 Bad Request\r\n\r\n"),
       Behaviour::answer},
  };
  for (const auto& c : cases) {
    run_async([&c](asio::any_io_executor ex) -> asio::awaitable<void> {
      const std::size_t request = c.probe == ServerProbe::postgres    ? kPostgresSslRequest.size()
                                  : c.probe == ServerProbe::sqlserver ? kSqlServerPrelogin.size()
                                                                      : 0;
      auto fake = FakeListener::make(ex, kV4, request, c.answer, c.behaviour);
      const std::vector<LocalServerCandidate> candidates = {{fake->port(), c.probe}};
      const std::vector<std::uint16_t> no_skips;
      const auto found = co_await probe_local_database_servers(candidates, no_skips, kGenerousLimit);
      fake->stop();
      EXPECT_TRUE(found.empty()) << c.name;
      EXPECT_EQ(fake->accepted(), 1u) << c.name;
    });
  }
}

TEST(LocalServerProbe, SilentAndStallingServicesAreAbandonedAtTheLimit) {
  run_async([](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto silent_pg = postgres_fake(ex, "", kV4, Behaviour::silent);
    auto silent_mysql = mysql_fake(ex, {}, Behaviour::silent);
    // Half a greeting header, then nothing.
    auto stalled_mysql = mysql_fake(ex, Bytes{0x50, 0}, Behaviour::stall);
    // A pre-login header announcing 43 bytes, then nothing.
    auto stalled_mssql = sqlserver_fake(ex, Bytes{0x04, 0x01, 0x00, 0x2B, 0x00, 0x00, 0x01, 0x00}, Behaviour::stall);
    auto pg_late = postgres_fake(ex, "S");
    pg_late->hold_answer();  // answers only after the probe has given up
    const std::vector fakes = {silent_pg, pg_late, silent_mysql, stalled_mysql, stalled_mssql};
    const auto candidates =
        candidates_on({silent_pg->port(), pg_late->port(), silent_mysql->port(), stalled_mysql->port(), stalled_mssql->port()});
    const std::vector<std::uint16_t> no_skips;
    const auto found = co_await probe_local_database_servers(candidates, no_skips, kLocalServerProbeLimit);
    pg_late->open_gate();
    stop_all(fakes);
    EXPECT_TRUE(found.empty());
  });
}

TEST(LocalServerProbe, AnswerFollowsTheCandidateOrderNotTheArrivalOrder) {
  run_async([](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto first = postgres_fake(ex, "S");
    auto second = postgres_fake(ex, "N");
    std::vector<std::string> arrivals;
    first->hold_answer();
    second->on_answered([&] {
      arrivals.push_back("second");
      first->open_gate();
    });
    first->on_answered([&] { arrivals.push_back("first"); });
    const auto candidates = candidates_on({first->port(), second->port(), 3, 4, 5});
    const std::vector<std::uint16_t> skips = {3, 4, 5};
    const auto found = co_await probe_local_database_servers(candidates, skips, kGenerousLimit);
    first->stop();
    second->stop();
    EXPECT_EQ(arrivals, (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(found, (std::vector<LocalDatabaseServer>{{"postgresql", first->port()}, {"postgresql", second->port()}}));
  });
}

TEST(LocalServerProbe, ServerOnlyOnIpv6LoopbackIsFound) {
  run_async([](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto v6_only = postgres_fake(ex, "N", kV6);
    const auto candidates = candidates_on({v6_only->port(), 2, 3, 4, 5});
    const std::vector<std::uint16_t> skips = {2, 3, 4, 5};
    const auto found = co_await probe_local_database_servers(candidates, skips, kGenerousLimit);
    v6_only->stop();
    EXPECT_EQ(found, (std::vector<LocalDatabaseServer>{{"postgresql", v6_only->port()}}));
  });
}

TEST(LocalServerProbe, SkippedPortsAreNeverTouched) {
  run_async([](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto pg = postgres_fake(ex, "S");
    auto pg2 = postgres_fake(ex, "S");
    auto maria = mysql_fake(ex, mysql_greeting("10.11.6-MariaDB"));
    auto mysql = mysql_fake(ex, mysql_greeting("8.4.0"));
    auto mssql = sqlserver_fake(ex, sqlserver_prelogin_answer());
    const std::vector fakes = {pg, pg2, maria, mysql, mssql};
    const auto candidates = candidates_on({pg->port(), pg2->port(), maria->port(), mysql->port(), mssql->port()});

    const std::vector<std::uint16_t> all_ports = {pg->port(), pg2->port(), maria->port(), mysql->port(), mssql->port()};
    const auto none = co_await probe_local_database_servers(candidates, all_ports, kGenerousLimit);
    EXPECT_TRUE(none.empty());
    for (const auto& fake : fakes) EXPECT_EQ(fake->accepted(), 0u);

    const std::vector<std::uint16_t> skip_maria = {maria->port()};
    const auto four = co_await probe_local_database_servers(candidates, skip_maria, kGenerousLimit);
    stop_all(fakes);
    EXPECT_EQ(four, (std::vector<LocalDatabaseServer>{{"postgresql", pg->port()},
                                                      {"postgresql", pg2->port()},
                                                      {"mysql", mysql->port()},
                                                      {"sqlserver", mssql->port()}}));
    EXPECT_EQ(maria->accepted(), 0u);
  });
}

TEST(LocalServerProbe, FindsTheRealTestServers) {
  ONDREL_REQUIRE_POSTGRES(pg);
  ONDREL_REQUIRE_MARIADB(maria);
  const auto pg_port = static_cast<std::uint16_t>(pg.port);
  const auto maria_port = static_cast<std::uint16_t>(maria.port);
  run_async([&](asio::any_io_executor) -> asio::awaitable<void> {
    const auto candidates = candidates_on({pg_port, 2, maria_port, 4, 5});
    const std::vector<std::uint16_t> skips = {2, 4, 5};
    const auto found = co_await probe_local_database_servers(candidates, skips, kGenerousLimit);
    EXPECT_EQ(found, (std::vector<LocalDatabaseServer>{{"postgresql", pg_port}, {"mariadb", maria_port}}));
  });
}

}  // namespace
}  // namespace ondrel::local_servers
