// Queries, the sync probe and the recovery of a client after an overrun or a failure, against the
// scripted TDS server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "core/sqlserver/sqlserver_catalog_query.hpp"
#include "core/sqlserver/sqlserver_queries.hpp"
#include "core/sqlserver/sqlserver_row_cells.hpp"
#include "fake_sql_server.hpp"
#include "support/run_async.hpp"

namespace ondrel::sqlserver {
namespace {

using namespace testing;
using namespace std::chrono_literals;
using quorvane::test::done_token;
using quorvane::test::kDoneAttention;
using quorvane::test::kDoneCount;
using quorvane::test::kDoneError;
using quorvane::test::kDoneFinal;
using quorvane::test::kDoneMore;
using quorvane::test::message_token;
using quorvane::test::result_set;

const std::vector<Col> kOneInt{{"n", ColType::Int}};

RawBytes one_int(std::int64_t n, bool more = false) { return result_set(kOneInt, {{n}}, more); }
RawBytes probe_answer() { return result_set({{"ondrel_sync", ColType::Int}}, {{std::int64_t{1}}}); }
RawBytes server_error(std::uint32_t number, const std::string& text) {
  return join({message_token(number, text, 1), done_token(kDoneError | kDoneFinal)});
}

// Answers the probe with 1 and everything else by `other`.
SqlHandler with_probe(SqlHandler other) {
  return [other = std::move(other)](ServerIo& io, const std::string& sql, const ReceivedMessage& m) {
    if (sql == "SELECT 1 AS ondrel_sync") return io.respond(probe_answer());
    return other(io, sql, m);
  };
}

// Runs `body` with a client logged in to a server that answers by `handler`.
void with_server(SqlHandler handler, const std::function<asio::awaitable<void>(quorvane::TdsClient&)>& body,
                 bool tls = false) {
  FakeTdsServer server;
  script_login(server, tls ? 1 : 2);
  script_requests(server, std::move(handler));
  server.start();
  ondrel::testing::run_async([&](asio::any_io_executor) -> asio::awaitable<void> {
    auto client = co_await login_client(server, tls);
    CO_ASSERT(client);
    co_await body(**client);
  });
  server.join();
  EXPECT_EQ(server.failure(), "");
}

TEST(SqlServerQueriesServer, QueryAnswersTheFirstResultSetAndBatchAnswersAll) {
  std::vector<std::uint8_t> request_types;
  with_server(
      [&](ServerIo& io, const std::string& sql, const ReceivedMessage& m) {
        request_types.push_back(m.type);
        if (sql == "select 1; select 2") return io.respond(join({one_int(1, true), one_int(2)}));
        if (sql == "update t set a = 1") return io.respond(done_token(kDoneCount, 0xC5, 3));
        if (sql == "select 1; select x") {
          return io.respond(join({one_int(1, true), message_token(207, "Invalid column name 'x'.", 1),
                                  done_token(kDoneError)}));
        }
        return io.respond(one_int(7));
      },
      [](quorvane::TdsClient& client) -> asio::awaitable<void> {
        const std::vector<quorvane::TdsColumnData> none;
        const Limits limits;
        std::string two = "select 1; select 2";
        auto first = co_await run_sqlserver_query(client, two, none, limits);
        CO_ASSERT(first);
        EXPECT_EQ(first->size(), 1u);
        EXPECT_EQ(sqlserver_cell_i64((*first)[0], 0), 1);
        auto all = co_await run_sqlserver_batch(client, two, limits);
        CO_ASSERT(all);
        EXPECT_EQ(all->size(), 2u);
        std::string update = "update t set a = 1";
        auto none_back = co_await run_sqlserver_query(client, update, none, limits);
        CO_ASSERT(none_back);
        EXPECT_TRUE(none_back->empty());
        std::string bad = "select 1; select x";
        auto failed = co_await run_sqlserver_query(client, bad, none, limits);
        CO_ASSERT(!failed);
        EXPECT_EQ(failed.error().server.code, 207u);
        auto failed_batch = co_await run_sqlserver_batch(client, bad, limits);
        CO_ASSERT(!failed_batch);
        EXPECT_EQ(failed_batch.error().server.code, 207u);
        std::string seven = "select 7";
        auto after = co_await run_sqlserver_query(client, seven, none, limits);
        CO_ASSERT(after);
        EXPECT_EQ(sqlserver_cell_i64((*after)[0], 0), 7);
      });
  // Queries always go as sp_executesql calls, batches as SQL batches.
  EXPECT_EQ(request_types, (std::vector<std::uint8_t>{3, 1, 3, 3, 1, 3}));
}

TEST(SqlServerQueriesServer, ProbeAnswerShapes) {
  struct Case {
    const char* name;
    RawBytes answer;
    bool in_step;
  };
  const Case cases[] = {
      {"int 1", probe_answer(), true},
      {"text 1", result_set({{"s", ColType::NVarChar}}, {{std::string("1")}}), true},
      {"smallint 1", result_set({{"s", ColType::SmallInt}}, {{std::int64_t{1}}}), true},
      {"bigint 1", result_set({{"s", ColType::BigInt}}, {{std::int64_t{1}}}), true},
      {"two rows", result_set(kOneInt, {{std::int64_t{1}}, {std::int64_t{1}}}), false},
      {"no row", result_set(kOneInt, {}), false},
      {"two result sets", join({one_int(1, true), one_int(1)}), false},
      {"NULL", result_set(kOneInt, {{nullptr}}), false},
      {"2", one_int(2), false},
      {"float 1.0", result_set({{"f", ColType::Float}}, {{1.0}}), false},
      {"server error", server_error(102, "Incorrect syntax"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    with_server([&](ServerIo& io, const std::string&, const ReceivedMessage&) { return io.respond(c.answer); },
                [&](quorvane::TdsClient& client) -> asio::awaitable<void> {
                  EXPECT_EQ(co_await probe_sqlserver_sync(client), c.in_step);
                });
  }
}

// The server goes silent inside the first row of a result and answers only once it receives the
// attention signal, with the rest of that result and then the acknowledgement.
SqlHandler stall_until_attention(bool acknowledge) {
  return with_probe([acknowledge](ServerIo& io, const std::string&, const ReceivedMessage&) {
    const RawBytes rows = result_set(kOneInt, {{std::int64_t{1}}, {std::int64_t{2}}});
    const std::size_t cut = quorvane::test::colmetadata(kOneInt).size() + 3;
    if (!io.send_raw(quorvane::test::tds_packet(RawBytes(rows.begin(), rows.begin() + cut), 0x00))) return false;
    auto attention = io.next_message();
    if (!attention || attention->type != 0x06) return false;
    if (!acknowledge) {
      io.close();  // the server goes away instead
      return false;
    }
    return io.send_raw(quorvane::test::tds_packet(RawBytes(rows.begin() + cut, rows.end()), 0x01)) &&
           io.respond(done_token(kDoneAttention));
  });
}

TEST(SqlServerQueriesServer, OverrunIsCancelledAndProbedWhileTheServerIsHealthy) {
  for (const bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "over TLS" : "plain");
    std::atomic<int> marks{0};
    with_server(
        stall_until_attention(true),
        [&](quorvane::TdsClient& client) -> asio::awaitable<void> {
          const std::vector<quorvane::TdsColumnData> none;
          const MarkUnusable mark = [&] { ++marks; };
          const std::string sql = "select n from slow";
          const Deadline deadline = Deadline::after(300ms);
          auto rows = co_await run_sqlserver_catalog_query(client, mark, sql, none, deadline);
          CO_ASSERT(!rows);
          EXPECT_EQ(rows.error().code(), ErrorCode::metadata_query_failed);
          EXPECT_EQ(rows.error().message(), "Ondrel could not load table metadata.");
          // In step again: the next request reads its own answer.
          EXPECT_TRUE(co_await probe_sqlserver_sync(client));
        },
        tls);
    EXPECT_EQ(marks.load(), 0);
  }
}

TEST(SqlServerQueriesServer, ClientThatCannotBeBroughtBackMarksTheSession) {
  std::atomic<int> marks{0};
  with_server(stall_until_attention(false), [&](quorvane::TdsClient& client) -> asio::awaitable<void> {
    const MarkUnusable mark = [&] { ++marks; };
    const std::string sql = "select n from slow";
    const Deadline deadline = Deadline::after(300ms);
    auto outcome = co_await run_sqlserver_catalog_query_then_probe(client, mark, sql, deadline);
    EXPECT_TRUE(std::holds_alternative<CatalogTimedOut>(outcome));
  });
  EXPECT_EQ(marks.load(), 1);
}

TEST(SqlServerQueriesServer, CatalogErrorsAfterTheProbe) {
  struct Case {
    const char* name;
    std::uint32_t number;
    ErrorCode code;
  };
  const Case cases[] = {
      {"229", 229, ErrorCode::connection_authorization_failed},
      {"230", 230, ErrorCode::connection_authorization_failed},
      {"262", 262, ErrorCode::connection_authorization_failed},
      {"916", 916, ErrorCode::connection_authorization_failed},
      {"208", 208, ErrorCode::metadata_query_failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> marks{0};
    with_server(with_probe([&](ServerIo& io, const std::string&, const ReceivedMessage&) {
                  return io.respond(server_error(c.number, "refused"));
                }),
                [&](quorvane::TdsClient& client) -> asio::awaitable<void> {
                  const std::vector<quorvane::TdsColumnData> none;
                  const MarkUnusable mark = [&] { ++marks; };
                  const std::string sql = "select 1 from v";
                  const Deadline deadline = catalog_deadline();
                  auto rows = co_await run_sqlserver_catalog_query(client, mark, sql, none, deadline);
                  CO_ASSERT(!rows);
                  EXPECT_EQ(rows.error().code(), c.code);
                  // The same refusal through the rows-or-none form is no error at all.
                  auto maybe = co_await run_sqlserver_catalog_rows_then_probe(client, mark, sql, none, deadline);
                  CO_ASSERT(maybe);
                  EXPECT_FALSE(*maybe);
                });
    EXPECT_EQ(marks.load(), 0) << "a refused statement leaves the session in service";
  }
}

TEST(SqlServerQueriesServer, FailureWithoutAnswerToTheProbeMarks) {
  std::atomic<int> marks{0};
  with_server(
      [](ServerIo& io, const std::string& sql, const ReceivedMessage&) {
        if (sql == "SELECT 1 AS ondrel_sync") return io.respond(one_int(2));
        return io.respond(server_error(208, "Invalid object name 'x'."));
      },
      [&](quorvane::TdsClient& client) -> asio::awaitable<void> {
        const MarkUnusable mark = [&] { ++marks; };
        const std::string sql = "select 1 from x";
        const Deadline deadline = catalog_deadline();
        auto outcome = co_await run_sqlserver_catalog_query_then_probe(client, mark, sql, deadline);
        CO_ASSERT(std::holds_alternative<quorvane::TdsError>(outcome));
        EXPECT_EQ(std::get<quorvane::TdsError>(outcome).server.code, 208u);
      });
  EXPECT_EQ(marks.load(), 1);
}

TEST(SqlServerQueriesServer, RequiredCellText) {
  const auto columns = std::make_shared<std::vector<quorvane::TdsColumn>>(2);
  const quorvane::TdsRow row{{quorvane::TdsColumnData::string("dbo"), quorvane::TdsColumnData::null(quorvane::ColumnKind::String)},
                             columns, 0};
  EXPECT_EQ(required_sqlserver_cell_text(row, 0).value(), "dbo");
  for (std::size_t index : {1u, 2u}) {
    auto missing = required_sqlserver_cell_text(row, index);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code(), ErrorCode::metadata_query_failed);
  }
}

}  // namespace
}  // namespace ondrel::sqlserver
