// The handshake recognisers, fed the bytes real servers send and the damaged forms a stranger on
// the port might send instead.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/local_servers/handshake_recognition.hpp"
#include "core/local_servers/local_server_candidates.hpp"

namespace ondrel::local_servers {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(HandshakeRecognition, PostgresAnswerByte) {
  struct Case {
    std::uint8_t answer;
    std::optional<std::string_view> engine;
  };
  const Case cases[] = {
      {'S', "postgresql"}, {'N', "postgresql"}, {'E', std::nullopt}, {'s', std::nullopt}, {0x00, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(engine_from_ssl_answer(c.answer), c.engine) << int(c.answer);
}

TEST(HandshakeRecognition, PostgresSslRequestIsTheStartupMessageAskingForTls) {
  // Length 8, then the request code 1234 << 16 | 5679.
  const std::uint32_t code = (std::uint32_t{kPostgresSslRequest[4]} << 24) | (std::uint32_t{kPostgresSslRequest[5]} << 16) |
                             (std::uint32_t{kPostgresSslRequest[6]} << 8) | kPostgresSslRequest[7];
  EXPECT_EQ(kPostgresSslRequest[3], 8);
  EXPECT_EQ(code, 80877103u);
}

TEST(HandshakeRecognition, MysqlHeader) {
  struct Case {
    const char* name;
    std::array<std::uint8_t, 4> header;
    std::optional<std::size_t> length;
  };
  const Case cases[] = {
      {"typical greeting", {0x5B, 0x00, 0x00, 0x00}, 91},
      {"one byte", {0x01, 0x00, 0x00, 0x00}, 1},
      {"1024 bytes", {0x00, 0x04, 0x00, 0x00}, 1024},
      {"1025 bytes", {0x01, 0x04, 0x00, 0x00}, std::nullopt},
      {"third length byte", {0x01, 0x00, 0x01, 0x00}, std::nullopt},
      {"empty", {0x00, 0x00, 0x00, 0x00}, std::nullopt},
      {"sequence 1", {0x5B, 0x00, 0x00, 0x01}, std::nullopt},
      {"an HTTP answer", {'H', 'T', 'T', 'P'}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(mysql_greeting_length(c.header), c.length) << c.name;
}

TEST(HandshakeRecognition, MysqlGreeting) {
  const Bytes tail = {0x08, 0x00, 0x00, 0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x00};  // thread id, salt
  struct Case {
    const char* name;
    Bytes payload;
    std::optional<std::string_view> engine;
  };
  const Case cases[] = {
      {"MariaDB 10.11", Bytes{10} + bytes_of("5.5.5-10.11.6-MariaDB-0+deb12u1") + Bytes{0} + tail, "mariadb"},
      {"mariadb in lower case", Bytes{10} + bytes_of("11.4.2-mariadb") + Bytes{0}, "mariadb"},
      {"MARIADB in capitals", Bytes{10} + bytes_of("10.6.0-MARIADB-log") + Bytes{0}, "mariadb"},
      {"MySQL 8", Bytes{10} + bytes_of("8.0.36") + Bytes{0} + tail, "mysql"},
      {"name after the terminator does not count", Bytes{10} + bytes_of("8.0.36") + Bytes{0} + bytes_of("MariaDB"),
       "mysql"},
      {"version not UTF-8", Bytes{10, 0xFF, 0xFE, 'M', 'a', 'r', 'i', 'a', 'D', 'B', 0}, "mariadb"},
      {"empty version", Bytes{10, 0}, "mysql"},
      {"error packet: host refused",
       Bytes{0xFF, 0x6A, 0x04} + bytes_of("Host '10.0.0.1' is not allowed to connect to this MariaDB server"),
       "mysql"},
      {"only the protocol byte", Bytes{10}, std::nullopt},
      {"version without terminator", Bytes{10} + bytes_of("8.0.36"), std::nullopt},
      {"protocol 9", Bytes{9} + bytes_of("3.22") + Bytes{0}, std::nullopt},
      {"empty payload", Bytes{}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(engine_from_mysql_greeting(c.payload), c.engine) << c.name;
}

TEST(HandshakeRecognition, SqlServerPreloginRequest) {
  // Header: pre-login (0x12), end of message, length 26, packet 1; then VERSION and ENCRYPTION
  // entries pointing at the 6 version bytes and the one encryption byte (off), behind FF.
  const Bytes expected = {0x12, 0x01, 0x00, 0x1A, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0B, 0x00, 0x06,
                          0x01, 0x00, 0x11, 0x00, 0x01, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(Bytes(kSqlServerPrelogin.begin(), kSqlServerPrelogin.end()), expected);
}

TEST(HandshakeRecognition, SqlServerAnswerHeader) {
  struct Case {
    const char* name;
    std::array<std::uint8_t, 8> header;
    std::optional<std::size_t> payload;
  };
  const Case cases[] = {
      {"typical answer", {0x04, 0x01, 0x00, 0x2B, 0x00, 0x00, 0x01, 0x00}, 35},
      {"shortest", {0x04, 0x01, 0x00, 0x09, 0x00, 0x00, 0x01, 0x00}, 1},
      {"longest", {0x04, 0x01, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00}, 4088},
      {"header only", {0x04, 0x01, 0x00, 0x08, 0x00, 0x00, 0x01, 0x00}, std::nullopt},
      {"over 4096", {0x04, 0x01, 0x10, 0x01, 0x00, 0x00, 0x01, 0x00}, std::nullopt},
      {"pre-login type echoed", {0x12, 0x01, 0x00, 0x2B, 0x00, 0x00, 0x01, 0x00}, std::nullopt},
      {"PostgreSQL error byte", {'E', 0x00, 0x00, 0x00, 0x50, 'S', 'F', 'A'}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(sqlserver_answer_payload_length(c.header), c.payload) << c.name;
}

// A SQL Server 2019 answer: VERSION 15.0.2000, ENCRYPTION not supported, INSTOPT, an empty
// THREADID and MARS, each offset counted from the start of the payload.
Bytes server_prelogin_answer() {
  return {0x00, 0x00, 0x1A, 0x00, 0x06,  // VERSION
          0x01, 0x00, 0x20, 0x00, 0x01,  // ENCRYPTION
          0x02, 0x00, 0x21, 0x00, 0x01,  // INSTOPT
          0x03, 0x00, 0x22, 0x00, 0x00,  // THREADID
          0x04, 0x00, 0x22, 0x00, 0x01,  // MARS
          0xFF,
          0x0F, 0x00, 0x07, 0xD0, 0x00, 0x00,  // 15.0.2000.0
          0x02, 0x00, 0x00};
}

TEST(HandshakeRecognition, SqlServerPreloginAnswer) {
  struct Case {
    const char* name;
    Bytes payload;
    bool recognised;
  };
  const Case cases[] = {
      {"SQL Server 2019", server_prelogin_answer(), true},
      {"only the terminator", {0xFF}, false},
      {"version of 5 bytes", {0x00, 0x00, 0x06, 0x00, 0x05, 0xFF, 1, 2, 3, 4, 5}, false},
      {"version of 7 bytes", {0x00, 0x00, 0x06, 0x00, 0x07, 0xFF, 1, 2, 3, 4, 5, 6, 7}, true},
      {"version after other options", {0x01, 0x00, 0x0B, 0x00, 0x01, 0x00, 0x00, 0x0C, 0x00, 0x06, 0xFF, 2, 1, 2, 3, 4, 5, 6},
       true},
      {"option token 8 is known", {0x08, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x0B, 0x00, 0x06, 0xFF, 1, 2, 3, 4, 5, 6}, true},
      {"option token 9", {0x09, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x0B, 0x00, 0x06, 0xFF, 1, 2, 3, 4, 5, 6}, false},
      {"version beyond the payload", {0x00, 0x00, 0x06, 0x00, 0x06, 0xFF, 1, 2, 3, 4, 5}, false},
      {"no terminator", {0x00, 0x00, 0x05, 0x00, 0x00}, false},
      {"entry cut short", {0x00, 0x00, 0x05, 0x00}, false},
      {"terminator after a cut entry", {0x00, 0x00, 0xFF}, false},
      {"empty", {}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engine_from_prelogin_answer(c.payload), c.recognised ? std::optional(kSqlServerEngine) : std::nullopt)
        << c.name;
  }
}

TEST(LocalServerCandidates, SkippedPortsLeaveTheRestInTableOrder) {
  const std::vector<LocalServerCandidate> all(kLocalServerCandidates.begin(), kLocalServerCandidates.end());
  std::vector<std::uint16_t> ports;
  for (const auto& c : candidates_to_probe(all, {3306, 9999})) ports.push_back(c.port);
  EXPECT_EQ(ports, (std::vector<std::uint16_t>{5432, 5433, 3307, 1433}));
  EXPECT_TRUE(candidates_to_probe(all, {1433, 3307, 3306, 5433, 5432}).empty());
}

TEST(LocalServerCandidates, AnswerJson) {
  const std::vector<LocalDatabaseServer> servers = {{kPostgresEngine, 5432}, {kMariadbEngine, 3306}};
  EXPECT_EQ(json::to_compact_text_lossy(local_servers_to_json(servers)),
            R"([{"engine":"postgresql","port":5432},{"engine":"mariadb","port":3306}])");
  EXPECT_EQ(json::to_compact_text_lossy(local_servers_to_json({})), "[]");
}

}  // namespace
}  // namespace ondrel::local_servers
