#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "support/tds/fake_server.hpp"
#include "support/tds/hex.hpp"
#include "quorvane/client/tds_client.hpp"
#include "quorvane/tds/utf16.hpp"

namespace quorvane {
namespace {

using test::cat;
using test::FakeTdsServer;
using test::hex;
using test::RawBytes;

// Named: a temporary inside a co_await expression is mishandled by g++ 12.
const ondrel::Limits kUnlimited;

const RawBytes kMeta = hex("81 02 00  00 00 00 00 01 00 26 04 01 61 00  00 00 00 00 01 00 E7 28 00 09 04 D0 00 34 01 62 00");
RawBytes row(std::uint8_t n) { return hex("D1 04 " + std::to_string(n / 16) + std::to_string(n % 16) + " 00 00 00 04 00 68 00 69 00"); }
RawBytes done(std::uint16_t status, std::uint16_t cmd, std::uint64_t count, std::uint8_t type = 0xFD) {
  RawBytes b{type};
  put_u16(b, status);
  put_u16(b, cmd);
  put_u64(b, count);
  return b;
}
RawBytes info(const std::string& text) {
  RawBytes body;
  put_u32(body, 0);
  body.insert(body.end(), {1, 0});
  put_u16(body, static_cast<std::uint16_t>(text.size()));
  for (char c : text) body.insert(body.end(), {static_cast<std::uint8_t>(c), 0});
  body.insert(body.end(), {0, 0, 1, 0, 0, 0});
  RawBytes t{0xAB};
  put_u16(t, static_cast<std::uint16_t>(body.size()));
  return cat(t, body);
}
RawBytes error_token() {
  RawBytes t = info("boom");
  t[0] = 0xAA;
  return t;
}

// Runs `body` against a client connected to the server; the server script must already be set.
void with_client(FakeTdsServer& server, TdsContext ctx,
                 std::function<asio::awaitable<void>(TdsClient&)> body) {
  server.start();
  asio::io_context io;
  bool finished = false;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        asio::ip::tcp::socket socket(io);
        asio::error_code ec;
        co_await socket.async_connect({asio::ip::make_address("127.0.0.1"), server.port()},
                                      asio::redirect_error(asio::use_awaitable, ec));
        EXPECT_FALSE(ec) << ec.message();
        if (ec) co_return;
        TdsClient client(std::make_unique<TdsConnection>(std::make_unique<TcpByteStream>(std::move(socket)), ctx));
        co_await body(client);
        finished = true;
      },
      asio::detached);
  io.run();
  EXPECT_TRUE(finished);
  server.join();
  EXPECT_EQ(server.failure(), "");
}

TEST(TdsClientFake, BatchQueryReturnsResultSets) {
  FakeTdsServer server;
  server.expect_message().respond(cat(cat(cat(kMeta, row(1)), row(2)), done(0x10, 0xC1, 2)));
  with_client(server, {}, [](TdsClient& client) -> asio::awaitable<void> {
    auto stream = co_await client.batch_query("select 1", kUnlimited);
    EXPECT_TRUE(stream);
    if (!stream) co_return;
    auto sets = co_await stream->into_result_sets(kUnlimited);
    EXPECT_TRUE(sets);
    if (!sets) co_return;
    EXPECT_EQ(sets->size(), 1u);
    EXPECT_EQ((*sets)[0].size(), 2u);
    EXPECT_EQ((*sets)[0][1].data[0], TdsColumnData::i32(2));
    EXPECT_EQ((*(*sets)[0][1].columns)[1].name, "b");
    EXPECT_EQ((*(*sets)[0][1].columns)[1].column_type, TdsColumnType::NVarchar);
    EXPECT_FALSE(stream->rows_affected());
  });
  const auto got = server.received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].type, 0x01);
  EXPECT_EQ(got[0].packets[0][6], 0);  // first packet id
  Bytes expected;
  ASSERT_TRUE((TdsSqlBatch{"select 1", 0}.encode(expected)));
  EXPECT_EQ(got[0].payload, expected);
}

TEST(TdsClientFake, TokensSplitAcrossTinyPacketsDecodeTheSame) {
  FakeTdsServer server;
  server.expect_message().respond(cat(cat(kMeta, row(7)), done(0x10, 0xC1, 1)), 3);
  with_client(server, {}, [](TdsClient& client) -> asio::awaitable<void> {
    auto stream = co_await client.batch_query("x", kUnlimited);
    EXPECT_TRUE(stream);
    if (!stream) co_return;
    auto rows = co_await stream->into_first_result(kUnlimited);
    EXPECT_TRUE(rows);
    if (rows) {
      EXPECT_EQ(rows->size(), 1u);
      EXPECT_EQ((*rows)[0].data[1], TdsColumnData::string("hi"));
    }
  });
}

TEST(TdsClientFake, LargePlpValueAcrossManyPackets) {
  RawBytes payload = hex("81 01 00 00 00 00 00 01 00 E7 FF FF 09 04 D0 00 34 01 76 00 D1 FE FF FF FF FF FF FF FF");
  const std::size_t chunks = 256;
  for (std::size_t i = 0; i < chunks; ++i) {
    put_u32(payload, 8000);
    for (int k = 0; k < 4000; ++k) payload.insert(payload.end(), {static_cast<std::uint8_t>('a' + i % 26), 0});
  }
  put_u32(payload, 0);
  payload = cat(payload, done(0x10, 0xC1, 1));
  FakeTdsServer server;
  server.expect_message().respond(payload);
  with_client(server, {}, [](TdsClient& client) -> asio::awaitable<void> {
    auto stream = co_await client.batch_query("select big", kUnlimited);
    EXPECT_TRUE(stream);
    if (!stream) co_return;
    auto rows = co_await stream->into_first_result(kUnlimited);
    EXPECT_TRUE(rows && rows->size() == 1);
    if (!rows || rows->empty()) co_return;
    const auto* text = (*rows)[0].data[0].get<std::string>();
    EXPECT_TRUE(text != nullptr && text->size() == 256u * 4000u);
    if (text != nullptr) {
      EXPECT_EQ(text->substr(0, 2), "aa");
      EXPECT_EQ(text->back(), 'a' + 255 % 26);
    }
  });
}

TEST(TdsClientFake, StreamStartsAtFirstResultSetAndCountsRows) {
  FakeTdsServer server;
  const RawBytes env = hex("E3 09 00 01 02 64 00 62 00 01 6D 00");
  server.expect_message().respond(cat(cat(cat(cat(cat(cat(info("hello"), env), done(0x10, 0xC3, 3, 0xFF)), kMeta), row(1)),
                                          done(0x10, 0xC1, 1)),
                                      done(0x10, 0xC5, 4)));
  with_client(server, {}, [](TdsClient& client) -> asio::awaitable<void> {
    auto stream = co_await client.batch_query("insert; select; update", kUnlimited);
    EXPECT_TRUE(stream);
    if (!stream) co_return;
    EXPECT_EQ(stream->rows_affected(), std::optional<std::uint64_t>(3));
    auto first = co_await stream->next_row(kUnlimited);
    EXPECT_TRUE(first && *first && (*first)->kind == TdsResultItem::Kind::Metadata);
    while (true) {
      auto item = co_await stream->next_row(kUnlimited);
      EXPECT_TRUE(item);
      if (!item || !*item) break;
    }
    EXPECT_EQ(stream->rows_affected(), std::optional<std::uint64_t>(7));
    EXPECT_EQ(stream->take_messages(), std::vector<std::string>{"hello"});
    EXPECT_TRUE(stream->take_messages().empty());
  });
}

TEST(TdsClientFake, ServerErrorBeforeResultsFailsTheRequest) {
  FakeTdsServer server;
  server.expect_message().respond(cat(error_token(), done(0x02, 0, 0)));
  server.expect_message().respond(done(0, 0, 0));
  with_client(server, {}, [](TdsClient& client) -> asio::awaitable<void> {
    auto stream = co_await client.batch_query("selec", kUnlimited);
    EXPECT_FALSE(stream);
    if (!stream) {
      EXPECT_EQ(stream.error().kind, TdsErrorKind::Server);
      EXPECT_EQ(stream.error().server.message, "boom");
    }
    auto again = co_await client.batch_query("select 1", kUnlimited);
    EXPECT_TRUE(again);
  });
}

TEST(TdsClientFake, NextRequestDrainsAnAbandonedResponse) {
  FakeTdsServer server;
  const RawBytes rest = cat(cat(row(1), row(2)), done(0x10, 0xC1, 2));  // 34 bytes: 4 packets of 10
  server.expect_message().respond_in_pieces(cat(kMeta, rest), {kMeta.size(), 10});
  server.expect_message().respond(cat(cat(kMeta, row(9)), done(0x10, 0xC1, 1)));
  with_client(server, {}, [](TdsClient& client) -> asio::awaitable<void> {
    {
      auto stream = co_await client.batch_query("a", kUnlimited);
      EXPECT_TRUE(stream);
      if (!stream) co_return;
      auto meta = co_await stream->next_row(kUnlimited);
      EXPECT_TRUE(meta && *meta);
    }
    auto second = co_await client.batch_query("b", kUnlimited);
    EXPECT_TRUE(second);
    if (!second) co_return;
    EXPECT_EQ(client.connection().drained_packets(), 4u);
    auto rows = co_await second->into_first_result(kUnlimited);
    EXPECT_TRUE(rows && rows->size() == 1 && (*rows)[0].data[0] == TdsColumnData::i32(9));
  });
  const auto got = server.received();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].packets[0][6], 1);
}

TEST(TdsClientFake, CommandTimeoutPoisonsTheConnection) {
  FakeTdsServer server;
  const RawBytes first_row = row(1);
  const RawBytes head = cat(kMeta, RawBytes(first_row.begin(), first_row.begin() + 4));
  const RawBytes tail = cat(RawBytes(first_row.begin() + 4, first_row.end()), done(0x10, 0xC1, 1));
  server.expect_message()
      .send_raw(test::tds_packet(head, 0x00))
      .pause(std::chrono::milliseconds(800))
      .send_raw(test::tds_packet(tail, 0x01));
  TdsContext ctx;
  ctx.command_timeout = std::chrono::milliseconds(200);
  with_client(server, ctx, [](TdsClient& client) -> asio::awaitable<void> {
    auto stream = co_await client.batch_query("slow", kUnlimited);
    EXPECT_TRUE(stream);
    if (!stream) co_return;
    auto meta = co_await stream->next_row(kUnlimited);
    EXPECT_TRUE(meta && *meta);
    auto stalled = co_await stream->next_row(kUnlimited);
    EXPECT_FALSE(stalled);
    if (!stalled) {
      EXPECT_EQ(stalled.error().io_kind, IoKind::TimedOut);
      EXPECT_EQ(stalled.error().display(),
                "An error occurred during the attempt of performing I/O: the server did not send the next part of the "
                "command result within 200ms (it may have stalled, or be responding too slowly for the configured "
                "bound); the connection is now out of sync and must be dropped. Adjust the bound with "
                "`Config::command_timeout`, or pass `None` to wait indefinitely.");
    }
    auto refused = co_await client.batch_query("next", kUnlimited);
    EXPECT_FALSE(refused);
    if (!refused) {
      EXPECT_EQ(refused.error().message, kOutOfSyncText);
    }
    auto cancel = co_await client.cancel_running_request(kUnlimited);
    EXPECT_FALSE(cancel);
  });
  EXPECT_EQ(server.extra_bytes(), 0u);
}

// The caller's limits bound every read. A deadline or a cancel that cuts a response short, even in
// the middle of a token, loses no byte of it: the attention signal reads the rest of the response
// up to its acknowledgement and the connection serves the next request.
TEST(TdsClientFake, CallerLimitsStopAStalledResponseAndAttentionBringsItBack) {
  struct Case {
    const char* name;
    bool cancel;  // the caller cancels while the server is silent, else its deadline passes
    IoKind kind;
    const char* display;
  };
  const Case cases[] = {
      {"deadline", false, IoKind::TimedOut,
       "An error occurred during the attempt of performing I/O: the operation did not finish before its deadline "
       "while the command result was being read; the rest of the response is still to be read or cancelled."},
      {"cancel", true, IoKind::Interrupted,
       "An error occurred during the attempt of performing I/O: the operation was cancelled while the command "
       "result was being read; the rest of the response is still to be read or cancelled."},
  };
  const RawBytes first_row = cat(row(1), done(0x00, 0xC1, 1));
  const RawBytes head(first_row.begin(), first_row.begin() + 3);
  const RawBytes tail(first_row.begin() + 3, first_row.end());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTdsServer server;
    // The server goes silent inside the first row and answers only once the attention arrives.
    server.expect_message()
        .send_raw(cat(test::tds_packet(kMeta, 0x00), test::tds_packet(head, 0x00)))
        .expect_message()
        .send_raw(test::tds_packet(tail, 0x01))
        .respond(done(0x20, 0, 0))
        .expect_message()
        .respond(cat(cat(kMeta, row(5)), done(0x10, 0xC1, 1)));
    with_client(server, {}, [&c](TdsClient& client) -> asio::awaitable<void> {
      ondrel::CancelToken token;
      const auto limits = ondrel::Limits::within(std::chrono::milliseconds(c.cancel ? 30000 : 200), token);
      auto stream = co_await client.batch_query("slow", limits);
      EXPECT_TRUE(stream);
      if (!stream) co_return;
      auto meta = co_await stream->next_row(limits);
      EXPECT_TRUE(meta && *meta);
      asio::steady_timer cancel_later(co_await asio::this_coro::executor, std::chrono::milliseconds(100));
      if (c.cancel) cancel_later.async_wait([token](std::error_code) { token.cancel(); });
      auto stalled = co_await stream->next_row(limits);
      EXPECT_FALSE(stalled);
      if (!stalled) {
        EXPECT_EQ(stalled.error().io_kind, c.kind);
        EXPECT_EQ(stalled.error().display(), c.display);
      }
      EXPECT_FALSE(client.connection().inconsistent());
      auto cancelled = co_await client.cancel_running_request(kUnlimited);
      EXPECT_TRUE(cancelled) << (cancelled ? "" : cancelled.error().display());
      auto next = co_await client.batch_query("next", kUnlimited);
      EXPECT_TRUE(next);
      if (!next) co_return;
      auto rows = co_await next->into_first_result(kUnlimited);
      EXPECT_TRUE(rows);
      if (rows) {
        EXPECT_EQ(rows->size(), 1u);
        if (rows->size() == 1u) {
          EXPECT_EQ((*rows)[0].data[0], TdsColumnData::i32(5));
        }
      }
    });
    const auto got = server.received();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].type, 0x06);
    EXPECT_EQ(server.extra_bytes(), 0u);
  }
}

// A request whose token is already cancelled sends nothing and leaves the connection usable.
TEST(TdsClientFake, CancelledTokenStopsARequestBeforeItIsSent) {
  FakeTdsServer server;
  server.expect_message().respond(cat(cat(kMeta, row(7)), done(0x10, 0xC1, 1)));
  with_client(server, {}, [](TdsClient& client) -> asio::awaitable<void> {
    ondrel::CancelToken token;
    token.cancel();
    const ondrel::Limits cancelled = ondrel::Limits::until(ondrel::Deadline::never(), token);
    auto refused = co_await client.batch_query("select 1", cancelled);
    EXPECT_FALSE(refused);
    if (!refused) {
      EXPECT_EQ(refused.error().io_kind, IoKind::Interrupted);
    }
    const std::vector<TdsColumnData> no_params;
    auto refused_rpc = co_await client.execute_sql("select 1", no_params, cancelled);
    EXPECT_FALSE(refused_rpc);
    auto refused_attention = co_await client.cancel_running_request(cancelled);
    EXPECT_FALSE(refused_attention);
    EXPECT_FALSE(client.connection().inconsistent());
    auto stream = co_await client.batch_query("select 1", kUnlimited);
    EXPECT_TRUE(stream);
    if (!stream) co_return;
    auto rows = co_await stream->into_first_result(kUnlimited);
    EXPECT_TRUE(rows && rows->size() == 1u);
  });
  EXPECT_EQ(server.received().size(), 1u);
  EXPECT_EQ(server.extra_bytes(), 0u);
}

// The limit applies per token: steady tokens never time out, a token that trickles in does.
TEST(TdsClientFake, CommandTimeoutIsPerToken) {
  FakeTdsServer server;
  server.expect_message().send_raw(test::tds_packet(kMeta, 0x00));
  for (int i = 0; i < 4; ++i) server.pause(std::chrono::milliseconds(100)).send_raw(test::tds_packet(row(1), 0x00));
  const RawBytes slow = row(2);
  for (std::size_t i = 0; i < slow.size(); i += 3) {
    server.pause(std::chrono::milliseconds(200));
    server.send_raw(test::tds_packet(RawBytes(slow.begin() + static_cast<std::ptrdiff_t>(i),
                                              slow.begin() + static_cast<std::ptrdiff_t>(std::min(i + 3, slow.size()))),
                                     0x00));
  }
  TdsContext ctx;
  ctx.command_timeout = std::chrono::milliseconds(400);
  with_client(server, ctx, [](TdsClient& client) -> asio::awaitable<void> {
    auto stream = co_await client.batch_query("trickle", kUnlimited);
    EXPECT_TRUE(stream);
    if (!stream) co_return;
    for (int i = 0; i < 5; ++i) {
      auto item = co_await stream->next_row(kUnlimited);
      EXPECT_TRUE(item && *item) << i;
    }
    auto slow_row = co_await stream->next_row(kUnlimited);
    EXPECT_FALSE(slow_row);
    if (!slow_row) {
      EXPECT_NE(slow_row.error().message.find("within 400ms"), std::string::npos);
    }
    EXPECT_TRUE(client.connection().out_of_sync()->load());
  });
}

TEST(TdsClientFake, FailedWriteLeavesTheConnectionInconsistent) {
  FakeTdsServer server;
  server.close_connection();
  with_client(server, {}, [](TdsClient& client) -> asio::awaitable<void> {
    TdsStatus last;
    // Writes into a closed peer fail once its reset arrives.
    for (int i = 0; i < 50 && last; ++i) {
      auto stream = co_await client.batch_query(std::string(1 << 20, 'x'), kUnlimited);
      if (!stream) last = fail(stream.error());
    }
    EXPECT_FALSE(last);
    EXPECT_TRUE(client.connection().inconsistent());
    auto refused = co_await client.batch_query("select 1", kUnlimited);
    EXPECT_FALSE(refused);
    if (!refused) {
      EXPECT_EQ(refused.error().message, kInconsistentText);
    }
    client.connection().out_of_sync()->store(true);
    auto both = co_await client.cancel_running_request(kUnlimited);
    EXPECT_FALSE(both);
    if (!both) {
      EXPECT_EQ(both.error().display(), std::string("Protocol error: ") + kInconsistentText);
    }
  });
}

TEST(TdsClientFake, CancelReadsUpToTheAttentionAcknowledgement) {
  FakeTdsServer server;
  server.expect_message().send_raw(test::tds_packet(kMeta, 0x00));
  server.expect_message().respond(cat(row(1), done(0x00, 0xC1, 1)));
  server.respond(cat(row(2), done(0x20, 0, 0)));
  server.expect_message().respond(done(0, 0, 0));
  with_client(server, {}, [](TdsClient& client) -> asio::awaitable<void> {
    {
      auto stream = co_await client.batch_query("long", kUnlimited);
      EXPECT_TRUE(stream);
    }
    auto cancelled = co_await client.cancel_running_request(kUnlimited);
    EXPECT_TRUE(cancelled) << (cancelled ? "" : cancelled.error().display());
    auto next = co_await client.batch_query("after", kUnlimited);
    EXPECT_TRUE(next);
  });
  const auto got = server.received();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(test::to_hex(got[1].packets[0]), "06 01 00 08 00 00 01 00");
  EXPECT_EQ(got[2].packets[0][6], 2);
}

TEST(TdsClientFake, ZeroizingSendCutsPacketsAndWipesTheMessage) {
  FakeTdsServer server;
  server.expect_message();
  TdsContext ctx;
  ctx.packet_size = 512;
  with_client(server, ctx, [](TdsClient& client) -> asio::awaitable<void> {
    Bytes login(1000, 0xA5);
    auto sent = co_await client.connection().send_zeroizing(TdsPacketHeader::login(0), login, kUnlimited);
    EXPECT_TRUE(sent);
    EXPECT_TRUE(login.empty());
    EXPECT_FALSE(client.connection().inconsistent());
  });
  const auto got = server.received();
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].packets.size(), 2u);
  EXPECT_EQ(got[0].packets[0].size(), 512u);
  EXPECT_EQ(got[0].packets[0][1], 0x00);
  EXPECT_EQ(got[0].packets[1][1], 0x01);
  EXPECT_EQ(got[0].payload, Bytes(1000, 0xA5));
}

TEST(TdsClientFake, CancelGivesUpAfterFourResponses) {
  FakeTdsServer server;
  server.expect_message();
  for (int i = 0; i < 5; ++i) server.respond(done(0x01, 0, 0));
  with_client(server, {}, [](TdsClient& client) -> asio::awaitable<void> {
    auto cancelled = co_await client.cancel_running_request(kUnlimited);
    EXPECT_FALSE(cancelled);
    if (!cancelled) {
      EXPECT_EQ(cancelled.error().message, "Never got a DONE token acknowledging the Attention signal.");
    }
  });
}

TEST(TdsClientFake, ServerClosingInsideAResponse) {
  {
    FakeTdsServer server;
    server.expect_message().send_raw(test::tds_packet(kMeta, 0x00)).close_connection();
    with_client(server, {}, [](TdsClient& client) -> asio::awaitable<void> {
      auto stream = co_await client.batch_query("x", kUnlimited);
      EXPECT_TRUE(stream);
      if (!stream) co_return;
      co_await stream->next_row(kUnlimited);
      auto cut = co_await stream->next_row(kUnlimited);
      EXPECT_FALSE(cut);
      if (!cut) {
        EXPECT_EQ(cut.error().message, "No more packets in the wire");
      }
    });
  }
  {
    FakeTdsServer server;
    RawBytes half = test::tds_packet(kMeta, 0x01);
    half.resize(12);
    server.expect_message().send_raw(half).close_connection();
    with_client(server, {}, [](TdsClient& client) -> asio::awaitable<void> {
      auto stream = co_await client.batch_query("x", kUnlimited);
      EXPECT_FALSE(stream);
      if (!stream) {
        EXPECT_EQ(stream.error().io_kind, IoKind::BrokenPipe);
        EXPECT_EQ(stream.error().message, "An error occurred during the attempt of performing I/O: bytes remaining on stream");
      }
    });
  }
}

TEST(TdsClientFake, ExecuteSqlDeclaresParameters) {
  FakeTdsServer server;
  server.expect_message().respond(done(0x10, 0xC3, 1));
  server.expect_message().respond(done(0, 0, 0));
  with_client(server, {}, [](TdsClient& client) -> asio::awaitable<void> {
    const TdsColumnData params[] = {TdsColumnData::i32(7), TdsColumnData::string("x")};
    auto stream = co_await client.execute_sql("update t set a=@P1 where b=@P2", params, kUnlimited);
    EXPECT_TRUE(stream);
    if (stream) {
      EXPECT_EQ(stream->rows_affected(), std::optional<std::uint64_t>(1));
    }
    // A value that cannot be encoded sends nothing and uses up its packet id.
    const TdsColumnData bad[] = {TdsColumnData::time(Time{0, 9})};
    auto refused = co_await client.execute_sql("select @P1", bad, kUnlimited);
    EXPECT_FALSE(refused);
    if (!refused) {
      EXPECT_EQ(refused.error().message, "timen: invalid scale 9");
    }
    auto after = co_await client.batch_query("select 1", kUnlimited);
    EXPECT_TRUE(after);
  });
  const auto got = server.received();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].type, 0x03);
  EXPECT_EQ(test::to_hex(RawBytes(got[0].payload.begin() + 22, got[0].payload.begin() + 26)), "FF FF 0A 00");
  Bytes decl;
  append_utf16le(decl, "@P1 int,@P2 nvarchar(4000)");
  EXPECT_NE(std::search(got[0].payload.begin(), got[0].payload.end(), decl.begin(), decl.end()), got[0].payload.end());
  EXPECT_EQ(got[1].packets[0][6], 2);
}

}  // namespace
}  // namespace quorvane
