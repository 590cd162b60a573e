// Records written for the page (golden files) and the small PostgreSQL name choices.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/postgres_sql/postgres_names.hpp"
#include "core/table_data/page_records.hpp"
#include "support/golden.hpp"

namespace ondrel::table_data {
namespace {

std::string lines(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) out += (out.empty() ? "" : "\n") + text;
  return out;
}

TEST(PageRecords, IndexBloatEstimate) {
  ondrel::testing::expect_golden_in("table_data", "index_bloat_estimates.jsonl",
      lines({
          index_bloat_estimate_json({"2026-12-18T01:00:00Z", std::nullopt, 8192, 4096, 4096, 0.5}).value(),
          index_bloat_estimate_json({"2026-12-18T01:00:00Z", "no_statistics", std::nullopt, std::nullopt, std::nullopt,
                                     std::nullopt}).value(),
          index_bloat_estimate_json({"t", std::nullopt, -1, 0, 0, std::numeric_limits<double>::quiet_NaN()}).value(),
          index_bloat_estimate_json({"t", std::nullopt, 1, 1, 1, std::numeric_limits<double>::infinity()}).value(),
      }));
}

TEST(PageRecords, IndexSample) {
  IndexSamplePayload sample{{{"id", true, false}, {"created_at", false, true}},
                            {{std::string("1"), std::nullopt}, {std::string(""), std::string("2026-01-01")}},
                            100};
  IndexSamplePayload empty{{{"id", true, false}}, {}, 50};
  ondrel::testing::expect_golden_in("table_data", "index_samples.jsonl",
                                      lines({index_sample_json(sample).value(), index_sample_json(empty).value()}));
}

TEST(PageRecords, WatchProbeAndLibrary) {
  ondrel::testing::expect_golden_in("table_data", "watch_probes.jsonl",
      lines({watch_probe_result_json({"5f3c", std::string("0/16B3F30"), 12}).value(),
             watch_probe_result_json({"5f3c", std::nullopt, 0}).value()}));
  ondrel::testing::expect_golden_in("table_data", "sql_library.json",
      sql_library_json({{"/home/u/SQL", "report.sql", 1766019600000, 120}, {"/home/u/SQL", "new \"draft\".sql",
                                                                           std::nullopt, 0}})
          .value());
  EXPECT_EQ(sql_library_json({}).value(), "[]");
}

TEST(PageRecords, WatchProbeElapsedTime) {
  const auto start = std::chrono::steady_clock::time_point(std::chrono::seconds(100));
  EXPECT_EQ(build_watch_probe_result("s", std::nullopt, start, start + std::chrono::microseconds(2'345'999)).elapsed_ms,
            2345u);
  EXPECT_EQ(build_watch_probe_result("s", std::nullopt, start, start - std::chrono::seconds(1)).elapsed_ms, 0u);
  const WatchProbeResult result = build_watch_probe_result("gen", std::string("tok"), start, start);
  EXPECT_EQ(result.session_generation, "gen");
  EXPECT_EQ(result.token, std::optional<std::string>("tok"));
}

TEST(PageRecords, TextThatIsNotUtf8IsAnError) {
  EXPECT_FALSE(watch_probe_result_json({"\xff", std::nullopt, 0}));
}

}  // namespace
}  // namespace ondrel::table_data

namespace ondrel::postgres_sql {
namespace {

std::shared_ptr<const PostgresColumnType> type(std::uint32_t oid, std::string name,
                                               std::shared_ptr<const PostgresColumnType> element = nullptr) {
  return std::make_shared<const PostgresColumnType>(PostgresColumnType{oid, std::move(name), std::move(element)});
}

TEST(PostgresNames, ResultColumnTypeDisplayNames) {
  struct Case {
    std::shared_ptr<const PostgresColumnType> type;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {type(16, "bool"), "boolean"},
      {type(18, "char"), "\"char\""},
      {type(20, "int8"), "bigint"},
      {type(23, "int4"), "integer"},
      {type(1043, "varchar"), "character varying"},
      {type(1184, "timestamptz"), "timestamp with time zone"},
      {type(1562, "varbit"), "bit varying"},
      {type(1007, "_int4", type(23, "int4")), "integer[]"},
      {type(1016, "_int8", type(20, "int8")), "bigint[]"},
      {type(25, "text"), "text"},
      {type(16400, "mood"), "mood"},  // an enum or domain under its own name
  };
  for (const Case& c : cases) EXPECT_EQ(result_column_type_display_name(*c.type), c.shown) << c.type->name;
}

TEST(PostgresNames, DatabaseCandidates) {
  using List = std::vector<std::string>;
  EXPECT_EQ(postgres_database_candidates(" app "), (List{"postgres", "template1", "app"}));
  EXPECT_EQ(postgres_database_candidates(" template1 "), (List{"postgres", "template1"}));
  EXPECT_EQ(postgres_database_candidates(""), (List{"postgres", "template1"}));
  EXPECT_EQ(postgres_database_candidates("postgres"), (List{"postgres", "template1"}));
  EXPECT_EQ(postgres_database_candidates("Postgres"), (List{"postgres", "template1", "Postgres"}));
}

TEST(PostgresNames, DefaultSchema) {
  EXPECT_EQ(choose_default_schema({"public", "app"}, "app"), std::optional<std::string>("app"));
  EXPECT_EQ(choose_default_schema({"audit", "public"}, "app"), std::optional<std::string>("public"));
  EXPECT_EQ(choose_default_schema({"audit", "sales"}, "app"), std::optional<std::string>("audit"));
  EXPECT_EQ(choose_default_schema({}, "app"), std::nullopt);
}

pgwire::Error server(std::string sqlstate, std::string message) {
  pgwire::ServerMessage fields;
  fields.fields = {{'C', std::move(sqlstate)}, {'M', std::move(message)}};
  return pgwire::Error{pgwire::ErrorKind::server, "server", std::move(fields), {}};
}

TEST(PostgresNames, RootCauseError) {
  const pgwire::Error aborted = server("25P02", "current transaction is aborted");
  const pgwire::Error cause = server("23505", "duplicate key");
  const pgwire::Error io{pgwire::ErrorKind::io, "reset", std::nullopt, {}};
  EXPECT_EQ(prefer_root_cause_error(aborted, cause).server->message(), "duplicate key");
  EXPECT_EQ(prefer_root_cause_error(aborted, std::nullopt).server->message(), "current transaction is aborted");
  EXPECT_EQ(prefer_root_cause_error(aborted, io).server->message(), "current transaction is aborted");
  EXPECT_EQ(prefer_root_cause_error(cause, aborted).server->message(), "duplicate key");
  EXPECT_EQ(prefer_root_cause_error(io, cause).text, "reset");
}

TEST(PostgresNames, StartsWithKeyword) {
  struct Case {
    const char* text;
    bool expected;
  };
  const std::vector<Case> cases = {{"SELECTED", false}, {"SELECT_1", false}, {"SELECT$", false}, {"SELECT(1)", true},
                                   {"SELECT", true},    {"select", false},   {"SELECT 1", true},  {"SELECT9", false},
                                   {"SELECT\xC3\xA9", true}, {"SELEC", false}};
  for (const Case& c : cases) EXPECT_EQ(starts_with_keyword(c.text, "SELECT"), c.expected) << c.text;
}

}  // namespace
}  // namespace ondrel::postgres_sql
