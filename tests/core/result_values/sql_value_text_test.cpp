// Result values written as text (as batches write them) and read back from the page's JSON; the
// SQLite runner's own budget wording.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/result_values/json_text_writer.hpp"
#include "core/result_values/row_display_budget.hpp"
#include "core/result_values/sql_value.hpp"
#include "support/golden.hpp"

namespace ondrel::result_values {
namespace {

std::string written(const SqlValue& value) {
  JsonTextWriter out;
  value.write_json(out);
  return out.text();
}

TEST(SqlValueText, EveryKindHasItsJsonForm) {
  const std::vector<SqlValue> values = {
      SqlValue::null(),
      SqlValue::text("a \"quoted\"\tline\nwith \\ and \x01 and é"),
      SqlValue::number("-9223372036854775808"),
      SqlValue::number("123456789012345678901234567890.000000001"),
      SqlValue::boolean(true),
      SqlValue::boolean(false),
      SqlValue::json(R"({"a":[1,2]})"),
      SqlValue::unavailable(std::string(kOverDisplayLimitReason)),
  };
  std::string lines;
  for (const SqlValue& value : values) {
    const std::string text = written(value);
    // The hand-written text and the shared JSON library agree byte for byte.
    EXPECT_EQ(text, json::to_compact_text(value.to_json()).value());
    lines += text + "\n";
  }
  lines.pop_back();
  ondrel::testing::expect_golden_in("result_values", "sql_values.jsonl", lines);
}

TEST(SqlValueText, ReadsObjectAndArrayForms) {
  struct Case {
    const char* json;
    SqlValue expected;
  };
  const std::vector<Case> cases = {
      {R"({"kind":"text","value":"abc"})", SqlValue::text("abc")},
      {R"({"value":"abc","kind":"text"})", SqlValue::text("abc")},
      {R"(["text","abc"])", SqlValue::text("abc")},
      {R"({"kind":"null"})", SqlValue::null()},
      {R"({"kind":"null","value":null})", SqlValue::null()},
      {R"(["null",null])", SqlValue::null()},
      {R"({"kind":"number","value":"18446744073709551616"})", SqlValue::number("18446744073709551616")},
      {R"(["boolean",false])", SqlValue::boolean(false)},
      {R"({"kind":"json","value":"[1]"})", SqlValue::json("[1]")},
      {R"({"kind":"unavailable","value":{"reason":"r"}})", SqlValue::unavailable("r")},
  };
  for (const Case& c : cases) {
    auto read = SqlValue::from_json(json::parse(c.json).value());
    ASSERT_TRUE(read) << c.json << ": " << read.error().message;
    EXPECT_EQ(*read, c.expected) << c.json;
  }
}

TEST(SqlValueText, RefusesWrongShapes) {
  struct Case {
    const char* json;
    const char* message;
  };
  const std::vector<Case> cases = {
      {R"({"kind":"date","value":"x"})",
       "unknown variant `date`, expected one of `null`, `text`, `number`, `boolean`, `json`, `unavailable`"},
      {R"({"value":"x"})", "missing field `kind`"},
      {R"({"kind":"number","value":12})", "invalid type: integer `12`, expected a string"},
      {R"({"kind":"text"})", "invalid type: null, expected a string"},
      {R"({"kind":"boolean","value":"true"})", "invalid type: string \"true\", expected a boolean"},
      {R"({"kind":"unavailable","value":"r"})",
       "invalid type: string \"r\", expected struct variant SqlValue::Unavailable"},
      {R"({"kind":"null","value":1})", "invalid type: integer `1`, expected unit"},
      {R"(["text"])", "invalid length 1, expected tuple variant of length 2"},
      {R"("text")", "invalid type: string \"text\", expected adjacently tagged enum SqlValue"},
  };
  for (const Case& c : cases) {
    auto read = SqlValue::from_json(json::parse(c.json).value());
    ASSERT_FALSE(read) << c.json;
    EXPECT_EQ(read.error().message, c.message) << c.json;
  }
}

TEST(SqlValueText, CostIsTheWrittenLengthDoubledPlus64) {
  struct Case {
    const char* name;
    SqlValue value;
    std::uint64_t cost;
  };
  const std::vector<Case> cases = {
      {"ab", SqlValue::text("ab"), 120},
      {"one double quote", SqlValue::text("\""), 120},
      {"empty number", SqlValue::number(""), 120},
      {"empty json", SqlValue::json(""), 116},
      {"two-byte letter counted by bytes", SqlValue::text("é"), 2 * (2 + 26) + 64},
      {"SQLite row marker", SqlValue::unavailable(std::string(kSqliteRowBudgetReason)), 222},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sql_value_cost(c.value), c.cost) << c.name;
    // Each cost matches the length the writer really produces.
    if (c.value.kind() != SqlValueKind::unavailable) {
      EXPECT_EQ(sql_value_cost(c.value), written(c.value).size() * 2 + 64) << c.name;
    }
  }
}

TEST(SqlValueText, SqliteMarkerReplacesTheCellsPastTheBudget) {
  // Ten cells of 200,000 units each: 2 * (99,942 + 26) + 64.
  RowDisplayBudget budget{kSqliteRowBudgetReason, kSqlRowDisplayBudget, 0};
  for (int i = 0; i < 10; ++i) {
    SqlValue cell = SqlValue::text(std::string(99'942, 'y'));
    ASSERT_EQ(sql_value_cost(cell), 200'000u);
    const SqlValue kept = charge_row_display_budget(budget, std::move(cell));
    if (i < 5) {
      EXPECT_EQ(kept.kind(), SqlValueKind::text) << i;
    } else {
      EXPECT_EQ(kept, SqlValue::unavailable(std::string(kSqliteRowBudgetReason))) << i;
    }
  }
  EXPECT_EQ(budget.used, 1'000'000u + 5 * 222u);
}

}  // namespace
}  // namespace ondrel::result_values
