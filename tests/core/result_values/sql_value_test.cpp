// SqlValue's JSON form, its display cost and the per-row display budget.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/result_values/row_display_budget.hpp"
#include "core/result_values/sql_value_printer.hpp"
#include "core/result_values/sql_column_metadata.hpp"
#include "core/result_values/sql_value.hpp"

namespace ondrel::result_values {
namespace {

std::string json_text(const SqlValue& value) { return json::to_compact_text_lossy(value.to_json()); }

TEST(SqlValue, JsonForm) {
  struct Case {
    SqlValue value;
    const char* json;
  };
  const std::vector<Case> cases = {
      {SqlValue::null(), R"({"kind":"null"})"},
      {SqlValue::text("abc"), R"({"kind":"text","value":"abc"})"},
      {SqlValue::number("9223372036854775807"), R"({"kind":"number","value":"9223372036854775807"})"},
      {SqlValue::number("12.5000"), R"({"kind":"number","value":"12.5000"})"},
      {SqlValue::boolean(true), R"({"kind":"boolean","value":true})"},
      {SqlValue::boolean(false), R"({"kind":"boolean","value":false})"},
      {SqlValue::json(R"({"a":[1,2]})"), R"({"kind":"json","value":"{\"a\":[1,2]}"})"},
      {SqlValue::unavailable("Value is not valid UTF-8 text."),
       R"({"kind":"unavailable","value":{"reason":"Value is not valid UTF-8 text."}})"},
  };
  for (const auto& c : cases) EXPECT_EQ(json_text(c.value), c.json);
}

TEST(SqlValue, CostIsTheEstimatedEventLengthDoubledPlus64) {
  struct Case {
    const char* name;
    SqlValue value;
    std::uint64_t cost;
  };
  const std::vector<Case> cases = {
      {"null", SqlValue::null(), 94},
      {"true", SqlValue::boolean(true), 126},
      {"false", SqlValue::boolean(false), 128},
      {"empty text", SqlValue::text(""), 116},
      {"1000 double quotes", SqlValue::text(std::string(1000, '"')), 4116},
      {"tab and backslash", SqlValue::text("\t\\"), (2 + 2 + 26) * 2 + 64},
      {"control byte without a short escape", SqlValue::text(std::string(1, '\x01')), (1 + 5 + 26) * 2 + 64},
      {"number", SqlValue::number("42"), (2 + 28) * 2 + 64},
      {"json", SqlValue::json("{}"), (2 + 26) * 2 + 64},
      {"budget reason", SqlValue::unavailable(std::string(kSqlRowBudgetReason)), 234},
  };
  for (const auto& c : cases) EXPECT_EQ(sql_value_cost(c.value), c.cost) << c.name;
}

TEST(RowDisplayBudget, LargeValuesUseUpTheRowAndLaterColumnsBecomeUnavailable) {
  RowDisplayBudget budget = RowDisplayBudget::for_sql_runs();
  std::vector<SqlValue> row;
  for (int i = 0; i < 5; ++i) row.push_back(charge_row_display_budget(budget, SqlValue::text(std::string(250'000, 'x'))));
  const SqlValue replaced = SqlValue::unavailable("Value exceeds the SQL row display budget.");
  EXPECT_EQ(row[0].kind(), SqlValueKind::text);
  EXPECT_EQ(row[1].kind(), SqlValueKind::text);
  EXPECT_EQ(row[2], replaced);
  EXPECT_EQ(row[3], replaced);
  EXPECT_EQ(row[4], replaced);
  EXPECT_EQ(budget.used, 1'000'232u + 3 * 234u);
  EXPECT_EQ(budget.remaining, 1'048'576u - 1'000'232u - 3 * 234u);

  // A small value still fits after a replacement when the budget has room for it.
  RowDisplayBudget next = RowDisplayBudget::for_sql_runs();
  EXPECT_EQ(charge_row_display_budget(next, SqlValue::null()), SqlValue::null());
  EXPECT_EQ(next.remaining, 1'048'576u - 94u);
}

TEST(RowDisplayBudget, ReplacementNeverTakesTheRemainderBelowZero) {
  RowDisplayBudget budget{kSqlRowBudgetReason, 100, 0};
  EXPECT_EQ(charge_row_display_budget(budget, SqlValue::text("0123456789")).kind(), SqlValueKind::unavailable);
  EXPECT_EQ(budget.remaining, 0u);
  EXPECT_EQ(budget.used, 234u);
  EXPECT_EQ(charge_row_display_budget(budget, SqlValue::null()).kind(), SqlValueKind::unavailable);
  EXPECT_EQ(budget.remaining, 0u);
}

TEST(RowDisplayBudget, LiftedLimitsNeverReplace) {
  RowDisplayBudget budget = RowDisplayBudget::unlimited();
  const SqlValue big = SqlValue::text(std::string(3'000'000, 'x'));
  EXPECT_EQ(charge_row_display_budget(budget, big), big);
  EXPECT_EQ(charge_row_display_budget(budget, big), big);
}

TEST(SqlColumnMetadata, JsonWritesAbsentFieldsAsNull) {
  SqlColumnMetadata pg{"id", "int4", 23, false};
  SqlColumnMetadata bare{"(No column name)", "int", std::nullopt, std::nullopt};
  EXPECT_EQ(json::to_compact_text_lossy(pg.to_json()), R"({"name":"id","databaseType":"int4","typeOid":23,"nullable":false})");
  EXPECT_EQ(json::to_compact_text_lossy(bare.to_json()),
            R"json({"name":"(No column name)","databaseType":"int","typeOid":null,"nullable":null})json");
}

}  // namespace
}  // namespace ondrel::result_values
