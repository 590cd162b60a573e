// The SQL run messages: payload key orders (golden files), the compact batch form, batch numbering
// and the two transports.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "contracts/json.hpp"
#include "core/sql_run/result_batcher.hpp"
#include "core/sql_run/run_messages.hpp"
#include "core/sql_run/sql_event_sink.hpp"
#include "support/golden.hpp"

namespace ondrel::sql_run {
namespace {

std::vector<SqlColumnMetadata> sample_columns() {
  return {
      {"id", "int4", 23, false},
      {"note", "text", 25, true},
      {"flag", std::nullopt, std::nullopt, std::nullopt},
  };
}

SqlQueryBatch sample_batch() {
  SqlQueryBatch batch;
  batch.job_id = "0b7e6f1c-2d4a-4c1b-9f10-7a3e5d2c1b00";
  batch.generation = "gen-7";
  batch.statement_id = "stmt-1";
  batch.result_set_id = result_set_id("stmt-1", 1);
  batch.sequence = 3;
  batch.row_offset = 2000;
  batch.start_offset = 12;
  batch.end_offset = 48;
  for (const SqlColumnMetadata& column : sample_columns()) batch.columns.push_back(column.name);
  batch.column_metadata = sample_columns();
  batch.values = {
      {SqlValue::null(), SqlValue::null(), SqlValue::boolean(true)},
      {SqlValue::number("1"), SqlValue::text("first \"note\""), SqlValue::boolean(false)},
      {SqlValue::text("not a number"), SqlValue::json("{\"k\":1}"),
       SqlValue::unavailable("Value exceeds the SQL row display budget.")},
  };
  return batch;
}

SqlStatementResult completed_statement() {
  SqlStatementResult result;
  result.statement_id = "stmt-1";
  result.start_offset = 12;
  result.end_offset = 48;
  result.elapsed_ms = 5;
  result.columns = {"id", "note", "flag"};
  result.result_sets = {{result_set_id("stmt-1", 1), sample_columns()}};
  result.notices = {"NOTICE: table \"t\" does not exist, skipping"};
  return result;
}

SqlStatementResult failed_statement() {
  SqlStatementResult result;
  result.statement_id = "stmt-2";
  result.start_offset = 50;
  result.end_offset = 70;
  result.status = kStatementFailed;
  result.elapsed_ms = 1;
  result.message = "relation \"missing\" does not exist";
  result.error = SqlStatementError{"42P01", "ERROR", std::nullopt, "Check the name.", std::nullopt, 15, 64};
  return result;
}

SqlStatementResult skipped_statement() {
  SqlStatementResult result;
  result.statement_id = "stmt-3";
  result.start_offset = 72;
  result.end_offset = 80;
  result.status = 7;  // any status above failed is skipped
  result.rows_affected = 3;
  result.rows = {{std::string("a"), std::nullopt}};
  result.message = "Skipped after a previous statement failed.";
  // Only an editor offset: every other field is written as null.
  result.error = SqlStatementError{};
  result.error->offset = 100;
  return result;
}

SqlQueryCompletion sample_completion() {
  return SqlQueryCompletion{"job-1", "gen-7", 4, 250, {completed_statement(), skipped_statement()}, true, false};
}

SqlQueryFailure sample_failure() {
  return SqlQueryFailure{"job-1", "gen-7", 2, 90, "relation \"missing\" does not exist",
                         {completed_statement(), failed_statement(), skipped_statement()}, false, true};
}

std::string event_text(const SqlQueryEvent& event) { return event_payload_text(event).value(); }
std::string channel_text(const SqlQueryEvent& event) { return sql_run_message_text(event).value(); }

TEST(SqlRunMessages, EventPayloadsKeepTheirKeyOrder) {
  ondrel::testing::expect_golden_in("sql_run", "batch_event.json", event_text(SqlQueryEvent::batch(sample_batch())));
  ondrel::testing::expect_golden_in("sql_run", "complete_event.json",
                                      event_text(SqlQueryEvent::complete(sample_completion())));
  ondrel::testing::expect_golden_in("sql_run", "failed_event.json", event_text(SqlQueryEvent::failed(sample_failure())));
  // Cancelled carries exactly the completion's shape.
  EXPECT_EQ(event_text(SqlQueryEvent::cancelled(sample_completion())),
            event_text(SqlQueryEvent::complete(sample_completion())));
}

TEST(SqlRunMessages, ChannelMessagesWrapThePayloadUnderItsEvent) {
  ondrel::testing::expect_golden_in("sql_run", "batch_message.json", channel_text(SqlQueryEvent::batch(sample_batch())));
  ondrel::testing::expect_golden_in("sql_run", "cancelled_message.json",
                                      channel_text(SqlQueryEvent::cancelled(sample_completion())));
  ondrel::testing::expect_golden_in("sql_run", "failed_message.json",
                                      channel_text(SqlQueryEvent::failed(sample_failure())));
  // End messages carry the same payload on both transports; only batches go compact.
  const Json failed = json::parse(channel_text(SqlQueryEvent::failed(sample_failure()))).value();
  EXPECT_EQ(json::to_compact_text(failed["payload"]).value(), event_text(SqlQueryEvent::failed(sample_failure())));
  const Json batch = json::parse(channel_text(SqlQueryEvent::batch(sample_batch()))).value();
  EXPECT_EQ(batch["event"], "batch");
  EXPECT_FALSE(batch["payload"].contains("values"));
}

TEST(SqlRunMessages, ErrorKeyOnlyWithDetails) {
  const Json completion = json::parse(event_text(SqlQueryEvent::complete(sample_completion()))).value();
  EXPECT_FALSE(completion["statements"][0].contains("error"));
  const Json offset_only = completion["statements"][1]["error"];
  EXPECT_EQ(json::to_compact_text(offset_only).value(),
            R"({"code":null,"severity":null,"detail":null,"hint":null,"context":null,"position":null,"offset":100})");
  EXPECT_EQ(completion["statements"][1]["status"], "skipped");
}

TEST(SqlRunMessages, CompactKindsComeFromTheFirstTypedValue) {
  struct Case {
    const char* name;
    std::size_t columns;
    std::vector<SqlRow> rows;
    std::string kinds;
  };
  const std::vector<Case> cases = {
      {"nulls first, then a number", 1,
       {{SqlValue::null()}, {SqlValue::null()}, {SqlValue::number("5")}, {SqlValue::text("x")}}, "n"},
      {"only nulls and booleans", 2, {{SqlValue::null(), SqlValue::boolean(true)}}, "tt"},
      {"unavailable fills nothing", 1, {{SqlValue::unavailable("r")}, {SqlValue::json("[]")}}, "j"},
      {"no rows", 3, {}, "ttt"},
      {"short row", 2, {{SqlValue::number("1")}}, "nt"},
  };
  for (const Case& c : cases) EXPECT_EQ(compact_column_kinds(c.columns, c.rows), c.kinds) << c.name;
}

TEST(SqlRunMessages, CompactCellsCarryTheirKindWhereItDiffers) {
  SqlQueryBatch batch = sample_batch();
  const Json payload = json::parse(compact_batch_payload_text(batch).value()).value();
  EXPECT_EQ(payload["kinds"], "ntt");
  EXPECT_EQ(json::to_compact_text(payload["cells"]).value(),
            R"([[null,null,true],["1","first \"note\"",false],[{"t":"not a number"},{"j":"{\"k\":1}"},)"
            R"({"u":"Value exceeds the SQL row display budget."}]])");
  // A row longer than the kinds reads its extra values as text.
  batch.values = {{SqlValue::number("1"), SqlValue::null(), SqlValue::null(), SqlValue::number("2")}};
  const Json longer = json::parse(compact_batch_payload_text(batch).value()).value();
  EXPECT_EQ(json::to_compact_text(longer["cells"]).value(), R"([["1",null,null,{"n":"2"}]])");
}

TEST(SqlRunMessages, TextThatIsNotUtf8IsRefused) {
  SqlQueryBatch batch = sample_batch();
  batch.values[0][0] = SqlValue::text("\xff\xfe");
  EXPECT_FALSE(event_payload_text(SqlQueryEvent::batch(batch)));
  EXPECT_FALSE(sql_run_message_text(SqlQueryEvent::batch(batch)));
}

std::vector<SqlQueryBatch> drain(ResultBatcher& batcher, std::size_t rows) {
  std::vector<SqlQueryBatch> batches;
  for (std::size_t i = 0; i < rows; ++i) {
    if (auto batch = batcher.add_row({SqlValue::number(std::to_string(i))})) batches.push_back(std::move(*batch));
  }
  if (auto rest = batcher.flush()) batches.push_back(std::move(*rest));
  return batches;
}

TEST(SqlRunMessages, BatchesAreNumberedOverTheJob) {
  ResultBatcher batcher("job", "gen", 1000);
  batcher.begin_result_set("s1", 1, 0, 20, {{"n", "int8", 20, true}});
  const std::vector<SqlQueryBatch> first = drain(batcher, 2500);
  ASSERT_EQ(first.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(first[i].sequence, i + 1);
    EXPECT_EQ(first[i].row_offset, i * 1000);
    EXPECT_EQ(first[i].result_set_id, "s1:result-1");
  }
  EXPECT_EQ(first[2].values.size(), 500u);
  EXPECT_EQ(batcher.end_sequence(), 4u);

  // The second result set of the statement starts its row offset again at 0.
  batcher.begin_result_set("s1", 2, 0, 20, {{"n", "int8", 20, true}});
  const std::vector<SqlQueryBatch> second = drain(batcher, 10);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].result_set_id, "s1:result-2");
  EXPECT_EQ(second[0].row_offset, 0u);
  EXPECT_EQ(second[0].sequence, 4u);
  EXPECT_EQ(batcher.end_sequence(), 5u);
}

TEST(SqlRunMessages, AJobWithoutRowsEndsWithSequenceOne) {
  ResultBatcher batcher("job", "gen", 1000);
  batcher.begin_result_set("s1", 1, 0, 8, {});
  EXPECT_FALSE(batcher.flush());
  EXPECT_EQ(batcher.end_sequence(), 1u);
}

TEST(SqlRunMessages, ABatchClosesWhenItsRowsCostAMegabyte) {
  ResultBatcher batcher("job", "gen", 1000);
  batcher.begin_result_set("s1", 1, 0, 8, {{"t", "text", 25, true}});
  // Each row costs 2 * (200,000 + 26) + 64 = 400,116 units: the third row reaches the limit.
  std::vector<SqlQueryBatch> batches;
  for (int i = 0; i < 7; ++i) {
    if (auto batch = batcher.add_row({SqlValue::text(std::string(200'000, 'x'))})) batches.push_back(std::move(*batch));
  }
  if (auto rest = batcher.flush()) batches.push_back(std::move(*rest));
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0].values.size(), 3u);
  EXPECT_EQ(batches[1].values.size(), 3u);
  EXPECT_EQ(batches[1].row_offset, 3u);
  EXPECT_EQ(batches[2].values.size(), 1u);
}

TEST(SqlRunMessages, RowsAreChargedAgainstTheRowBudget) {
  ResultBatcher batcher("job", "gen", 1);
  batcher.begin_result_set("s1", 1, 0, 8, {{"a", "text", 25, true}, {"b", "text", 25, true}, {"c", "text", 25, true}});
  auto batch = batcher.add_row({SqlValue::text(std::string(250'000, 'a')), SqlValue::text(std::string(250'000, 'b')),
                                SqlValue::text(std::string(250'000, 'c'))});
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->values[0][1].kind(), SqlValueKind::text);
  EXPECT_EQ(batch->values[0][2], SqlValue::unavailable(std::string(result_values::kSqlRowBudgetReason)));
}

TEST(SqlRunMessages, EventSinkEmitsNamedEvents) {
  std::vector<std::pair<std::string, std::string>> emitted;
  const SqlEventSink sink = SqlEventSink::through_events([&](std::string_view name, std::string_view payload) {
    emitted.emplace_back(std::string(name), std::string(payload));
    return Expected<void, std::string>{};
  });
  EXPECT_FALSE(sink.uses_channel());
  ASSERT_TRUE(sink.send_batch(sample_batch()));
  ASSERT_TRUE(sink.send_complete(sample_completion()));
  ASSERT_TRUE(sink.send_failed(sample_failure()));
  ASSERT_TRUE(sink.send_cancelled(sample_completion()));
  ASSERT_EQ(emitted.size(), 4u);
  EXPECT_EQ(emitted[0].first, "sql-query-batch");
  EXPECT_EQ(emitted[1].first, "sql-query-complete");
  EXPECT_EQ(emitted[2].first, "sql-query-failed");
  EXPECT_EQ(emitted[3].first, "sql-query-cancelled");
  EXPECT_EQ(emitted[0].second, event_text(SqlQueryEvent::batch(sample_batch())));
}

TEST(SqlRunMessages, ChannelSinkSendsMessagesAndReportsRefusals) {
  std::vector<std::string> sent;
  bool closed = false;
  const SqlEventSink sink = SqlEventSink::through_channel([&](std::string message) -> Expected<void, std::string> {
    if (closed) return Unexpected(std::string("the channel is closed"));
    sent.push_back(std::move(message));
    return {};
  });
  EXPECT_TRUE(sink.uses_channel());
  ASSERT_TRUE(sink.send_batch(sample_batch()));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], channel_text(SqlQueryEvent::batch(sample_batch())));
  closed = true;
  auto refused = sink.send_complete(sample_completion());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "the channel is closed");

  // A payload that cannot be JSON never reaches the channel.
  closed = false;
  SqlQueryBatch bad = sample_batch();
  bad.columns[0] = "\xc3";
  EXPECT_FALSE(sink.send_batch(bad));
  EXPECT_EQ(sent.size(), 1u);
}

}  // namespace
}  // namespace ondrel::sql_run
