// The answer to one command, packet by packet: which packets may come when, what ends a command,
// and the OK packet the connection keeps afterwards.

#include <gtest/gtest.h>

#include <vector>

#include "mywire/protocol.hpp"
#include "mywire/reply.hpp"
#include "wire_bytes.hpp"

namespace mywire::test {
namespace {

constexpr std::uint32_t modern = capability::protocol_41 | capability::session_track | capability::deprecate_eof;
constexpr std::uint32_t classic = capability::protocol_41;

// Feeds the packets; answers the events, or the error text of the first refusal.
struct Fed {
  std::vector<ReplyEvent> events;
  std::string error;
};
Fed feed(Reply& reply, const std::vector<std::string>& packets) {
  Fed fed;
  for (const auto& p : packets) {
    auto event = reply.on_packet(p);
    if (!event) {
      fed.error = event.error().text;
      break;
    }
    fed.events.push_back(*event);
  }
  return fed;
}

using E = ReplyEvent;

TEST(Reply, ResultSetsWithAndWithoutEofPackets) {
  const std::string row = lenstr("1") + lenstr("a");
  {
    Reply reply(ReplyKind::query, modern);
    auto fed = feed(reply, {lenenc(2), column_payload("id", 3), column_payload("name", 253), row, row,
                            ok_payload(0, 0, server_status::autocommit, 1, 0xFE)});
    EXPECT_EQ(fed.error, "");
    EXPECT_EQ(fed.events, (std::vector<E>{E::skip, E::skip, E::columns, E::row, E::row, E::rows_done}));
    EXPECT_TRUE(reply.done());
    ASSERT_TRUE(reply.final_ok());
    EXPECT_EQ(reply.final_ok()->warnings, 1);
    ASSERT_EQ(reply.columns().size(), 2u);
    EXPECT_EQ(reply.columns()[1].name, "name");
  }
  {
    const std::string eof = bytes({0xFE}) + le(0, 2) + le(server_status::autocommit, 2);
    Reply reply(ReplyKind::query, classic);
    auto fed = feed(reply, {lenenc(1), column_payload("id", 3), eof, lenstr("7"), eof});
    EXPECT_EQ(fed.events, (std::vector<E>{E::skip, E::skip, E::columns, E::row, E::rows_done}));
    EXPECT_TRUE(reply.done());
  }
}

TEST(Reply, MultiResultsRunToTheLastAndAnErrorEndsTheCommand) {
  Reply reply(ReplyKind::query, modern);
  auto fed = feed(reply, {ok_payload(3, 0, server_status::more_results, 0), lenenc(1), column_payload("x", 8),
                          lenstr("5"), ok_payload(0, 0, server_status::more_results, 0, 0xFE),
                          ok_payload(1, 9, server_status::in_transaction, 0)});
  EXPECT_EQ(fed.events, (std::vector<E>{E::ok, E::skip, E::columns, E::row, E::rows_done, E::ok}));
  ASSERT_TRUE(reply.done());
  ASSERT_TRUE(reply.final_ok());
  EXPECT_EQ(reply.final_ok()->last_insert_id, 9u);
  EXPECT_TRUE(reply.final_ok()->in_transaction());

  // KILL QUERY ends a result set midway with an error: no OK packet is kept.
  Reply killed(ReplyKind::query, modern);
  fed = feed(killed, {lenenc(1), column_payload("x", 8), lenstr("1"), err_payload(1317, "70100", "Query execution was interrupted")});
  EXPECT_EQ(fed.events.back(), E::error);
  EXPECT_TRUE(killed.done());
  EXPECT_EQ(killed.error().code, 1317);
  EXPECT_FALSE(killed.final_ok());
}

TEST(Reply, PacketsThatCannotComeAreRefused) {
  struct Case {
    const char* name;
    ReplyKind kind;
    std::uint32_t caps;
    std::vector<std::string> packets;
    std::string error;
  };
  const Case cases[] = {
      {"local file request", ReplyKind::query, modern, {bytes({0xFB}) + "/etc/passwd"},
       "the server asks for a local file, which this client never sends"},
      {"packet after the end", ReplyKind::query, modern, {ok_payload(0, 0, 0, 0), ok_payload(0, 0, 0, 0)},
       "unexpected packet after the end of a command from the server"},
      {"result set for ping", ReplyKind::simple, modern, {lenenc(1)}, "unexpected result set for a command without one from the server"},
      {"row instead of EOF", ReplyKind::query, classic, {lenenc(1), column_payload("x", 8), lenstr("1")},
       "unexpected packet where the EOF after column definitions was due from the server"},
      {"binary row without header", ReplyKind::execute, modern, {lenenc(1), column_payload("x", 8), bytes({0x05, 0})},
       "unexpected binary row without its 0x00 header from the server"},
      {"empty packet", ReplyKind::query, modern, {""}, "unexpected empty packet from the server"},
      {"prepare answered with rows", ReplyKind::prepare, modern, {lenenc(1)}, "unexpected answer to a prepare from the server"},
  };
  for (const auto& c : cases) {
    Reply reply(c.kind, c.caps);
    auto fed = feed(reply, c.packets);
    EXPECT_EQ(fed.error, c.error) << c.name;
  }
}

TEST(Reply, PreparedStatementDescription) {
  const std::string header = bytes({0x00}) + le(42, 4) + le(1, 2) + le(2, 2) + bytes({0}) + le(1, 2);
  const std::string eof = bytes({0xFE}) + le(0, 2) + le(2, 2);
  for (const std::uint32_t caps : {modern, classic}) {
    Reply reply(ReplyKind::prepare, caps);
    std::vector<std::string> packets{header, column_payload("?", 253), column_payload("?", 8)};
    if (caps == classic) packets.push_back(eof);
    packets.push_back(column_payload("total", 246));
    if (caps == classic) packets.push_back(eof);
    auto fed = feed(reply, packets);
    EXPECT_EQ(fed.error, "");
    EXPECT_EQ(fed.events.back(), E::prepared);
    ASSERT_TRUE(reply.done());
    EXPECT_EQ(reply.statement().id, 42u);
    EXPECT_EQ(reply.statement().params.size(), 2u);
    ASSERT_EQ(reply.statement().columns.size(), 1u);
    EXPECT_EQ(reply.statement().columns[0].name, "total");
    EXPECT_EQ(reply.statement().warnings, 1);
  }
}

}  // namespace
}  // namespace mywire::test
