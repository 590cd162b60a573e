// Commands on the real MariaDB server: text and prepared queries, multi-results, the last OK
// packet, streaming under back-pressure, KILL QUERY from a second connection, and what limits
// and abandoned reads do to a connection.

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include "mywire/value.hpp"
#include "server_support.hpp"

namespace mywire::test {
namespace {

TEST(MariaDbQuery, MultiResultsAndTheirOkPackets) {
  ONDREL_REQUIRE_MARIADB(my);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto conn = co_await Connection::connect(ex, server_options(my), seconds(10));
    CO_ASSERT(conn);
    Connection& c = **conn;
    CO_ASSERT(co_await c.query_drop("CREATE OR REPLACE TABLE multi (id INT AUTO_INCREMENT PRIMARY KEY, v INT)", seconds(10)));
    auto result = co_await c.query("INSERT INTO multi (v) VALUES (1), (2); SELECT 'a' AS x, NULL AS y; SELECT v FROM multi ORDER BY v; DO 0",
                                   seconds(10));
    CO_ASSERT(result);
    CO_ASSERT(result->results.size() == 4u);
    EXPECT_FALSE(result->results[0].has_columns);
    EXPECT_EQ(result->results[0].ok.affected_rows, 2u);
    EXPECT_EQ(result->results[0].ok.last_insert_id, 1u);
    EXPECT_EQ(result->results[1].columns[0].name, "x");
    EXPECT_EQ(result->results[1].rows.cell(0, 1), std::nullopt);
    EXPECT_EQ(result->results[2].rows.size(), 2u);
    EXPECT_FALSE(result->results[3].has_columns);

    // A procedure's two result sets and its closing OK.
    CO_ASSERT(co_await c.query_drop("CREATE OR REPLACE PROCEDURE two_sets() BEGIN SELECT 1; SELECT 2, 3; END", seconds(10)));
    auto proc = co_await c.query("CALL two_sets()", seconds(10));
    CO_ASSERT(proc);
    CO_ASSERT(proc->results.size() == 3u);
    EXPECT_EQ(proc->results[1].columns.size(), 2u);
    EXPECT_FALSE(proc->results[2].has_columns);

    // An error in the second statement: the first result is read, the error ends the command, the
    // connection stays usable and keeps no OK packet.
    auto stream = co_await c.stream("SELECT 1; SELECT * FROM no_such_table; SELECT 3", seconds(10));
    CO_ASSERT(stream);
    auto first = co_await stream->next_result(seconds(10));
    CO_ASSERT(first && *first);
    auto second = co_await stream->next_result(seconds(10));
    CO_ASSERT(!second);
    EXPECT_EQ(second.error().server_code(), 1146);
    EXPECT_EQ(second.error().server->sqlstate, "42S02");
    EXPECT_FALSE(c.last_ok());
    EXPECT_FALSE(c.broken());
    EXPECT_EQ(co_await scalar(c, "SELECT 5"), "5");
  });
}

// A query text longer than one packet goes out in chunks, plain and compressed.
TEST(MariaDbQuery, QueryTextLongerThanOnePacket) {
  ONDREL_REQUIRE_MARIADB(my);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    for (const bool compress : {false, true}) {
      auto options = server_options(my);
      options.login.compress = compress;
      auto conn = co_await Connection::connect(ex, options, seconds(10));
      CO_ASSERT(conn);
      const std::string sql = "SELECT LENGTH('" + std::string(17u * 1024 * 1024, 'q') + "')";
      EXPECT_EQ(co_await scalar(**conn, sql), std::to_string(17u * 1024 * 1024)) << compress;
      EXPECT_EQ(co_await scalar(**conn, "SELECT 'next'"), "next") << compress;
    }
  });
}

TEST(MariaDbQuery, LastOkPacketFollowsTransactionsAndWarnings) {
  ONDREL_REQUIRE_MARIADB(my);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto conn = co_await Connection::connect(ex, server_options(my), seconds(10));
    CO_ASSERT(conn);
    Connection& c = **conn;
    CO_ASSERT(c.last_ok());
    EXPECT_TRUE(c.last_ok()->autocommit());
    CO_ASSERT(co_await c.query_drop("START TRANSACTION", seconds(5)));
    CO_ASSERT(c.last_ok());
    EXPECT_TRUE(c.last_ok()->in_transaction());
    // The end of a result set counts as the command's OK packet.
    EXPECT_EQ(co_await scalar(c, "SELECT 1"), "1");
    CO_ASSERT(c.last_ok());
    EXPECT_TRUE(c.last_ok()->in_transaction());
    CO_ASSERT(co_await c.query_drop("COMMIT", seconds(5)));
    EXPECT_FALSE(c.last_ok()->in_transaction());
    auto warned = co_await c.query_drop("SELECT CAST('12abc' AS INT), CAST('x' AS INT)", seconds(5));
    CO_ASSERT(warned);
    EXPECT_EQ(c.last_ok()->warnings, 2);
    auto failed = co_await c.query_drop("SELEC 1", seconds(5));
    CO_ASSERT(!failed);
    EXPECT_EQ(failed.error().server_code(), 1064);
    EXPECT_FALSE(c.last_ok());
    CO_ASSERT(co_await c.ping(seconds(5)));
    EXPECT_TRUE(c.last_ok());
    CO_ASSERT(co_await c.init_db(my.database, seconds(5)));
    // The server reports the schema change in the OK packet's session state.
    CO_ASSERT(co_await c.query_drop("USE " + my.database, seconds(5)));
    EXPECT_NE(c.last_ok()->session_state.find(my.database), std::string::npos);
    auto no_db = co_await c.init_db("no_such_db", seconds(5));
    CO_ASSERT(!no_db);
    EXPECT_EQ(no_db.error().server_code(), 1049);
  });
}

TEST(MariaDbQuery, FoundRowsCountsMatchedRowsWhenAsked) {
  ONDREL_REQUIRE_MARIADB(my);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    for (const bool found : {false, true}) {
      auto options = server_options(my);
      options.login.found_rows = found;
      auto conn = co_await Connection::connect(ex, options, seconds(10));
      CO_ASSERT(conn);
      Connection& c = **conn;
      CO_ASSERT(co_await c.query_drop("CREATE OR REPLACE TEMPORARY TABLE f (v INT); INSERT INTO f VALUES (1)", seconds(5)));
      auto ok = co_await c.query_drop("UPDATE f SET v = 1", seconds(5));
      CO_ASSERT(ok);
      EXPECT_EQ(ok->affected_rows, found ? 1u : 0u);
    }
  });
}

// The same row read through a text query and a prepared statement decodes to the same values.
TEST(MariaDbQuery, PreparedStatementsWithEveryType) {
  ONDREL_REQUIRE_MARIADB(my);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto conn = co_await Connection::connect(ex, server_options(my), seconds(10));
    CO_ASSERT(conn);
    Connection& c = **conn;
    CO_ASSERT(co_await c.query_drop(
        "CREATE OR REPLACE TABLE every_type (ti TINYINT, tu TINYINT UNSIGNED, si SMALLINT, mi MEDIUMINT, i INT, "
        "bi BIGINT, bu BIGINT UNSIGNED, f FLOAT, d DOUBLE, dec1 DECIMAL(30,5), yr YEAR, dt DATE, tm TIME(6), "
        "dtm DATETIME(6), ts TIMESTAMP(3) NULL, vc VARCHAR(20), ch CHAR(3), tx MEDIUMTEXT, vb VARBINARY(8), bl BLOB, "
        "bt BIT(10), en ENUM('red','green'), st SET('a','b'), js JSON, geo POINT, nl INT)",
        seconds(10)));
    auto insert = co_await c.prepare(
        "INSERT INTO every_type VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, b'1010000001', ?, ?, ?, POINT(1, 2), ?)",
        seconds(10));
    CO_ASSERT(insert);
    EXPECT_EQ(insert->params.size(), 24u);
    const std::vector<Param> params{
        std::int64_t{-128},
        std::uint64_t{255},
        std::int64_t{-32768},
        std::int64_t{-8388608},
        std::int64_t{2147483647},
        std::int64_t{INT64_MIN},
        std::uint64_t{UINT64_MAX},
        1.5,
        -2.25e100,
        std::string("-1234567890123456789012345.12345"),
        std::int64_t{2024},
        Date{2024, 2, 29},
        Time{true, 838, 59, 58, 999999},
        DateTime{{2024, 2, 29}, 23, 59, 59, 123456},
        DateTime{{2024, 3, 1}, 0, 0, 1, 5000},
        std::string("héllo ✓"),
        std::string("abc"),
        std::string(70000, 't'),
        ByteParam{std::string("\x00\x01\xff", 3)},
        ByteParam{std::string(300, '\x7f')},
        std::string("green"),
        std::string("a,b"),
        std::string("{\"k\": [1, 2]}"),
        Null{},
    };
    auto inserted = co_await c.execute(*insert, params, seconds(10));
    if (!inserted) ADD_FAILURE() << inserted.error().text;
    CO_ASSERT(inserted);
    EXPECT_EQ(inserted->results[0].ok.affected_rows, 1u);
    CO_ASSERT(co_await c.close_statement(*insert, seconds(5)));

    auto text = co_await c.query("SELECT * FROM every_type", seconds(10));
    CO_ASSERT(text);
    auto select = co_await c.prepare("SELECT * FROM every_type WHERE ti = ?", seconds(10));
    CO_ASSERT(select);
    const std::vector<Param> key{std::int64_t{-128}};
    auto binary = co_await c.execute(*select, key, seconds(10));
    CO_ASSERT(binary);
    const auto& t = text->results[0];
    const auto& b = binary->results[0];
    CO_ASSERT(t.rows.size() == 1u && b.rows.size() == 1u);
    CO_ASSERT(t.columns.size() == 26u && b.columns.size() == 26u);
    EXPECT_EQ(b.rows.format(), RowFormat::binary);
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
      auto tv = decode_value(t.columns[i], RowFormat::text, t.rows.cell(0, i));
      auto bv = decode_value(b.columns[i], RowFormat::binary, b.rows.cell(0, i));
      CO_ASSERT(tv && bv);
      EXPECT_TRUE(*tv == *bv) << t.columns[i].name;
    }
    auto value = [&](std::size_t i) { return *decode_value(b.columns[i], RowFormat::binary, b.rows.cell(0, i)); };
    EXPECT_TRUE((value(0) == Value{std::int64_t{-128}}));
    EXPECT_TRUE((value(1) == Value{std::uint64_t{255}}));
    EXPECT_TRUE((value(5) == Value{std::int64_t{INT64_MIN}}));
    EXPECT_TRUE((value(6) == Value{std::uint64_t{UINT64_MAX}}));
    EXPECT_TRUE((value(7) == Value{1.5f}));
    EXPECT_TRUE((value(8) == Value{-2.25e100}));
    EXPECT_TRUE((value(9) == Value{Decimal{"-1234567890123456789012345.12345"}}));
    EXPECT_TRUE((value(10) == Value{std::uint64_t{2024}}));
    EXPECT_TRUE((value(11) == Value{Date{2024, 2, 29}}));
    EXPECT_TRUE((value(12) == Value{Time{true, 838, 59, 58, 999999}}));
    EXPECT_TRUE((value(13) == Value{DateTime{{2024, 2, 29}, 23, 59, 59, 123456}}));
    EXPECT_TRUE((value(14) == Value{DateTime{{2024, 3, 1}, 0, 0, 1, 5000}}));
    EXPECT_TRUE((value(15) == Value{Text{"héllo ✓"}}));
    EXPECT_EQ(std::get<Text>(value(17)).value, std::string(70000, 't'));
    EXPECT_TRUE((value(18) == Value{Bytes{std::string_view("\x00\x01\xff", 3)}}));
    EXPECT_TRUE((value(20) == Value{Bytes{std::string_view("\x02\x81", 2)}}));
    EXPECT_TRUE((value(21) == Value{Text{"green"}}));
    EXPECT_TRUE((value(22) == Value{Text{"a,b"}}));
    EXPECT_TRUE(std::holds_alternative<Text>(value(23)));
    EXPECT_EQ(std::get<Bytes>(value(24)).value.size(), 25u) << "SRID and WKB of a point";
    EXPECT_TRUE((value(25) == Value{Null{}}));

    // A wrong parameter count is the caller's mistake and breaks nothing.
    auto wrong = co_await c.execute(*select, {}, seconds(5));
    CO_ASSERT(!wrong);
    EXPECT_EQ(wrong.error().kind, ErrorKind::usage);
    EXPECT_FALSE(c.broken());
  });
}

// A million rows through a consumer slower than the server: the client holds one batch and one
// read buffer, whatever the server could send.
TEST(MariaDbQuery, MillionRowsToASlowConsumerKeepBufferedBytesBounded) {
  ONDREL_REQUIRE_MARIADB(my);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto conn = co_await Connection::connect(ex, server_options(my), seconds(10));
    CO_ASSERT(conn);
    Connection& c = **conn;
    auto stream = co_await c.stream("SELECT seq, CONCAT('row ', seq) FROM seq_1_to_1000000", seconds(10));
    CO_ASSERT(stream);
    auto more = co_await stream->next_result(seconds(10));
    CO_ASSERT(more && *more);
    RowBatch batch;
    std::uint64_t rows = 0;
    std::uint64_t sum = 0;
    std::size_t peak_batch = 0;
    std::size_t peak_buffer = 0;
    asio::steady_timer pause(ex);
    for (;;) {
      auto got = co_await stream->next_rows(batch, 2000, seconds(60));
      CO_ASSERT(got);
      for (std::size_t r = 0; r < batch.size(); ++r) {
        auto v = decode_value(stream->columns()[0], RowFormat::text, batch.cell(r, 0));
        CO_ASSERT(v);
        sum += std::get<std::uint64_t>(*v);
      }
      rows += batch.size();
      peak_batch = std::max(peak_batch, batch.buffered_bytes());
      peak_buffer = std::max(peak_buffer, c.read_buffer_capacity());
      if (!*got) break;
      // Slower than the server: every tenth batch waits a moment before the next read.
      if (rows % 20000 == 0) {
        pause.expires_after(std::chrono::milliseconds(2));
        co_await pause.async_wait(asio::use_awaitable);
      }
    }
    EXPECT_EQ(rows, 1000000u);
    EXPECT_EQ(sum, 500000500000u);
    EXPECT_LE(peak_batch, 2000u * 20);
    EXPECT_LE(peak_buffer, 256u * 1024);
    EXPECT_FALSE(c.busy());
    EXPECT_EQ(co_await scalar(c, "SELECT 1"), "1");
  });
}

TEST(MariaDbQuery, KillQueryFromASecondConnectionEndsTheStatementWith1317) {
  ONDREL_REQUIRE_MARIADB(my);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto victim = co_await Connection::connect(ex, server_options(my), seconds(10));
    auto killer = co_await Connection::connect(ex, server_options(my), seconds(10));
    CO_ASSERT(victim && killer);
    const std::uint32_t id = (*victim)->connection_id();
    std::optional<Result<QueryResult>> outcome;
    Connection* v = victim->get();
    asio::co_spawn(
        ex, [v, &outcome]() -> asio::awaitable<void> { outcome = co_await v->query("SELECT SLEEP(30)", seconds(60)); },
        asio::detached);
    // Wait until the server runs the statement, then kill it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    asio::steady_timer tick(ex);
    bool running = false;
    while (!running && std::chrono::steady_clock::now() < deadline) {
      const std::string state = co_await scalar(**killer, "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " +
                                                             std::to_string(id) + " AND INFO LIKE 'SELECT SLEEP%'");
      running = state == "1";
      if (!running) {
        tick.expires_after(std::chrono::milliseconds(20));
        co_await tick.async_wait(asio::use_awaitable);
      }
    }
    CO_ASSERT(running);
    CO_ASSERT(co_await (*killer)->query_drop("KILL QUERY " + std::to_string(id), seconds(5)));
    while (!outcome && std::chrono::steady_clock::now() < deadline) {
      tick.expires_after(std::chrono::milliseconds(20));
      co_await tick.async_wait(asio::use_awaitable);
    }
    CO_ASSERT(outcome.has_value());
    CO_ASSERT(!*outcome);
    EXPECT_EQ(outcome->error().server_code(), 1317);
    EXPECT_FALSE(v->broken());
    EXPECT_EQ(co_await scalar(*v, "SELECT 'still usable'"), "still usable");
  });
}

TEST(MariaDbQuery, DeadlineCancellationAndAbandonedReadsBreakTheConnection) {
  ONDREL_REQUIRE_MARIADB(my);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    {
      auto conn = co_await Connection::connect(ex, server_options(my), seconds(10));
      CO_ASSERT(conn);
      const auto short_limit = Limits::within(std::chrono::milliseconds(100));
      auto slow = co_await (*conn)->query("SELECT SLEEP(5)", short_limit);
      CO_ASSERT(!slow);
      EXPECT_EQ(slow.error().kind, ErrorKind::timeout);
      EXPECT_TRUE((*conn)->broken());
      auto after = co_await (*conn)->ping(seconds(5));
      CO_ASSERT(!after);
      EXPECT_EQ(after.error().kind, ErrorKind::broken);
      EXPECT_EQ(after.error().text, "the connection was broken by an earlier failure and cannot be used");
    }
    {
      auto conn = co_await Connection::connect(ex, server_options(my), seconds(10));
      CO_ASSERT(conn);
      ondrel::CancelToken token;
      Connection* c = conn->get();
      asio::steady_timer later(ex);
      later.expires_after(std::chrono::milliseconds(50));
      later.async_wait([token](std::error_code) { token.cancel(); });
      const Limits limits{ondrel::Deadline::after(std::chrono::seconds(10)), token};
      auto cancelled = co_await c->query("SELECT SLEEP(5)", limits);
      CO_ASSERT(!cancelled);
      EXPECT_EQ(cancelled.error().kind, ErrorKind::cancelled);
      EXPECT_TRUE(c->broken());
    }
    {
      auto conn = co_await Connection::connect(ex, server_options(my), seconds(10));
      CO_ASSERT(conn);
      {
        auto stream = co_await (*conn)->stream("SELECT seq FROM seq_1_to_100000", seconds(10));
        CO_ASSERT(stream);
        auto first = co_await stream->next_result(seconds(10));
        CO_ASSERT(first);
        EXPECT_TRUE((*conn)->busy());
        auto again = co_await (*conn)->ping(seconds(5));
        CO_ASSERT(!again);
        EXPECT_EQ(again.error().kind, ErrorKind::usage);
      }  // dropped with its rows unread
      EXPECT_TRUE((*conn)->broken());
    }
    {
      // Drained instead of dropped, the connection goes on.
      auto conn = co_await Connection::connect(ex, server_options(my), seconds(10));
      CO_ASSERT(conn);
      auto stream = co_await (*conn)->stream("SELECT seq FROM seq_1_to_100000; SELECT 2", seconds(10));
      CO_ASSERT(stream);
      CO_ASSERT(co_await stream->drain(seconds(10)));
      EXPECT_FALSE((*conn)->broken());
      EXPECT_EQ(co_await scalar(**conn, "SELECT 3"), "3");
    }
  });
}

}  // namespace
}  // namespace mywire::test
