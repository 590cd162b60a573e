// Answer and progress records as the page receives them, checked against golden files in
// tests/fixtures/records (regenerate with ONDREL_UPDATE_GOLDEN=1 after a deliberate change).
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>

#include "core/data_compare/data_compare_progress.hpp"
#include "core/postgres_details/detail_pane_records.hpp"
#include "core/schema_design/diagram_progress.hpp"
#include "core/sql_parameters/parameter_plan.hpp"
#include "core/sql_plans/sql_plan_records.hpp"
#include "support/golden.hpp"

namespace ondrel {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

std::string pretty(const Json& value) { return value.dump(2); }

TEST(AnswerRecords, PostgresDetailPanes) {
  using namespace postgres_details;
  Json panes = Json::object();
  panes["indexSampleColumn"] = IndexSampleColumn{"lower(email)", true, true}.to_json();
  panes["tableIndex"] = TableIndex{"orders_pkey", {"id"}, true, true, false, "btree"}.to_json();
  panes["checkConstraint"] = CheckConstraint{"positive_total", {"total"}, "CHECK ((total > (0)::numeric))"}.to_json();
  panes["columnStatistics"] =
      ColumnStatistics{"status", 0.25, -1, 8, std::nullopt, {{"open", std::nullopt}}, {{0.5, kNaN}}, std::nullopt}.to_json();
  panes["columnStatisticsNotFinite"] = ColumnStatistics{"score", kNaN, kInfinity, 4, -kInfinity, {}, {}, {}}.to_json();
  panes["foreignKey"] =
      ForeignKey{"orders_customer_fk", "app", "orders", {"customer_id"}, "app", "customers", {"id"}}.to_json();
  panes["binaryValuePreview"] = BinaryValuePreview{70000, "89504e47", std::nullopt}.to_json();
  panes["binaryValuePreviewSmall"] = BinaryValuePreview{3, "010203", "AQID"}.to_json();
  panes["topValue"] = TopValue{"open", 42}.to_json();
  panes["topValueNull"] = TopValue{std::nullopt, 7}.to_json();
  testing::expect_golden_in("records", "postgres_detail_panes.json", pretty(panes));
}

TEST(AnswerRecords, SqlPlanParts) {
  using namespace sql_plans;
  Json parts = Json::object();
  parts["parameter"] = sql_parameters::SqlPlanParameter{"customer", ":customer", "int4", true}.to_json();
  parts["parameterWithoutType"] = sql_parameters::SqlPlanParameter{"1", "$1", std::nullopt, false}.to_json();
  parts["statementWithoutForecast"] =
      SqlPlanStatementEntry{"3f2b0c1e-9d7a-4e55-8f10-2b6c7d8e9f00", 0, 14, StatementSafety::ReadOnly,
                            "Reads data.", std::nullopt, SqlStatementClass::Dml}
          .to_json();
  parts["statementWithForecast"] =
      SqlPlanStatementEntry{"a1b2c3d4-0000-4000-8000-000000000001", 16, 52, StatementSafety::HighRisk,
                            "Takes an ACCESS EXCLUSIVE lock.", Json{{"lockMode", "accessExclusive"}},
                            SqlStatementClass::Ddl}
          .to_json();
  testing::expect_golden_in("records", "sql_plan_parts.json", pretty(parts));
}

TEST(AnswerRecords, ProgressEvents) {
  using namespace schema_design;
  Json events = Json::object();
  events["dataCompare"] = data_compare::DataCompareProgress{"cmp-1", 3, 1500, {1400, 40, 10, 50}}.to_json();
  events["diagramConnected"] = diagram_progress_payload("req-1", 12, DiagramConnected{3});
  events["diagramTables"] = diagram_progress_payload("req-1", 40, DiagramTables{{{"app", "orders"}, {"app", "customers"}}});
  events["diagramRelationships"] = diagram_progress_payload("req-1", 55, DiagramRelationships{{{0, 1}}});
  events["diagramColumns"] = diagram_progress_payload("req-1", 80, DiagramColumns{17});
  testing::expect_golden_in("records", "progress_events.json", pretty(events));
}

TEST(DiagramProgress, WithoutARequestIdNothingIsSent) {
  using namespace schema_design;
  const auto started = std::chrono::steady_clock::now();
  const DiagramProgressStage stage = DiagramColumns{1};
  EXPECT_FALSE(diagram_progress_event(std::nullopt, started, stage));
  const auto event = diagram_progress_event(std::string("req-2"), started - std::chrono::milliseconds(1500), stage);
  ASSERT_TRUE(event);
  EXPECT_EQ((*event)["requestId"], "req-2");
  EXPECT_GE((*event)["elapsedMs"].get<std::uint64_t>(), 1500u);
  EXPECT_EQ(whole_milliseconds(std::chrono::microseconds(2999)), 2u);
  EXPECT_EQ(whole_milliseconds(-std::chrono::seconds(1)), 0u);
}

}  // namespace
}  // namespace ondrel
