// Parameter values from the page: decoding, number conversion and binding to every occurrence.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sql_parameters/parameter_values.hpp"

namespace ondrel::sql_parameters {
namespace {

struct Statement {
  std::vector<SqlParameterReference> parameters;
};

SqlParameterReference ref(std::string name, std::string label) {
  SqlParameterReference reference = parameter_reference(std::move(name), 0, 0);
  reference.label = std::move(label);
  return reference;
}

SqlParameterValue number(std::optional<std::string> text) { return {"?1", std::move(text), SqlParameterKind::number}; }

TEST(SqlParameterValues, NumbersConvertOrAreRefused) {
  struct Case {
    const char* name;
    std::optional<std::string> text;
    std::optional<BoundParameterValue> expected;  // nullopt: refused
  };
  const std::vector<Case> cases = {
      {"integer with blanks", " 42 ", BoundParameterValue(std::int64_t{42})},
      {"signed", "+7", BoundParameterValue(std::int64_t{7})},
      {"negative", "-9223372036854775808", BoundParameterValue(std::int64_t{-9223372036854775807 - 1})},
      {"past 64 bits stays as written", "9223372036854775808", BoundParameterValue(DecimalText{"9223372036854775808"})},
      {"decimal kept as written", "1.50", BoundParameterValue(DecimalText{"1.50"})},
      {"exponent", "1e5", BoundParameterValue(DecimalText{"1e5"})},
      {"leading dot", "+.5", BoundParameterValue(DecimalText{"+.5"})},
      {"no-break spaces trimmed", "\xC2\xA0" "3.25\xE2\x80\x83", BoundParameterValue(DecimalText{"3.25"})},
      {"too large for a double", "1e400", std::nullopt},
      {"hexadecimal", "0x10", std::nullopt},
      {"decimal comma", "1,5", std::nullopt},
      {"NaN", "NaN", std::nullopt},
      {"infinity", "inf", std::nullopt},
      {"empty", "", std::nullopt},
      {"blank", "   ", std::nullopt},
      {"absent", std::nullopt, std::nullopt},
      {"signs only", "+-", std::nullopt},
      {"double sign", "+-1", std::nullopt},
      {"dangling exponent", "1e", std::nullopt},
      {"two dots", "1.2.3", std::nullopt},
  };
  for (const Case& c : cases) {
    auto converted = convert_parameter_value(number(c.text), "?1");
    if (!c.expected) {
      ASSERT_FALSE(converted) << c.name;
      EXPECT_EQ(converted.error(), AppError(ErrorCode::sql_statement_invalid, std::string("?1 needs a number.")))
          << c.name;
    } else {
      ASSERT_TRUE(converted) << c.name;
      EXPECT_EQ(*converted, *c.expected) << c.name;
    }
  }
}

TEST(SqlParameterValues, TextAndNullKinds) {
  EXPECT_EQ(convert_parameter_value({"k", std::string(" 42 "), SqlParameterKind::text}, "k").value(),
            BoundParameterValue(std::string(" 42 ")));
  EXPECT_EQ(convert_parameter_value({"k", std::nullopt, SqlParameterKind::text}, "k").value(),
            BoundParameterValue(std::string()));
  EXPECT_EQ(convert_parameter_value({"k", std::string("abc"), SqlParameterKind::null}, "k").value(),
            BoundParameterValue(SqlNull{}));
}

TEST(SqlParameterValues, DecodesThePageRecord) {
  struct Case {
    const char* json;
    const char* error;  // nullptr: decodes
  };
  const std::vector<Case> cases = {
      {R"({"key":":id","value":"5","kind":"number"})", nullptr},
      {R"({"key":":id","kind":"null","extra":1})", nullptr},
      {R"({"key":":id","value":null,"kind":"text"})", nullptr},
      {R"({"value":"5","kind":"number"})", "missing field `key`"},
      {R"({"key":":id","value":"5"})", "missing field `kind`"},
      {R"({"key":":id","kind":"date"})", "unknown variant `date`, expected one of `text`, `number`, `null`"},
      {R"({"key":":id","value":5,"kind":"number"})", "invalid type: integer `5`, expected a string"},
  };
  for (const Case& c : cases) {
    auto read = SqlParameterValue::from_json(json::parse(c.json).value());
    if (c.error == nullptr) {
      EXPECT_TRUE(read) << c.json << ": " << (read ? "" : read.error().message);
    } else {
      ASSERT_FALSE(read) << c.json;
      EXPECT_EQ(read.error().message, c.error) << c.json;
    }
  }
  auto decoded = SqlParameterValue::from_json(json::parse(R"({"key":":id","value":"5","kind":"number"})").value());
  EXPECT_EQ(decoded->key, ":id");
  EXPECT_EQ(decoded->value, std::optional<std::string>("5"));
  EXPECT_EQ(decoded->kind, SqlParameterKind::number);
}

TEST(SqlParameterValues, BindingStoresOneValuePerNameInEveryOccurrence) {
  std::vector<Statement> statements = {
      {{ref(":id", ":id"), ref("?1", "?1")}},
      {{ref(":id", ":id"), ref("@name", "@Name")}},
  };
  const std::vector<SqlParameterValue> values = {
      {":id", std::string("1"), SqlParameterKind::number},
      {"?1", std::string("first"), SqlParameterKind::text},
      {"@name", std::nullopt, SqlParameterKind::null},
      {":id", std::string("2"), SqlParameterKind::number},  // a later entry of a key counts
      {":unused", std::string("x"), SqlParameterKind::text},
  };
  ASSERT_TRUE(bind_sql_parameter_values(statements, values));
  EXPECT_EQ(statements[0].parameters[0].bound, BoundParameterValue(std::int64_t{2}));
  EXPECT_EQ(statements[1].parameters[0].bound, BoundParameterValue(std::int64_t{2}));
  EXPECT_EQ(statements[0].parameters[1].bound, BoundParameterValue(std::string("first")));
  EXPECT_EQ(statements[1].parameters[1].bound, BoundParameterValue(SqlNull{}));
}

TEST(SqlParameterValues, AMissingValueNamesTheLabel) {
  struct Case {
    SqlParameterReference missing;
    const char* message;
  };
  const std::vector<Case> cases = {
      {ref("?2", "?2"), "Enter a value for ?2 to run this SQL."},
      {ref("$1", "$1"), "Enter a value for $1 to run this SQL."},
      {ref(":id", ":id"), "Enter a value for :id to run this SQL."},
      {ref("@name", "@Name"), "Enter a value for @Name to run this SQL."},
  };
  for (const Case& c : cases) {
    // The missing parameter sits in the last statement: the whole binding is refused.
    std::vector<Statement> statements = {{{ref(":ok", ":ok")}}, {{c.missing}}};
    auto bound = bind_sql_parameter_values(statements, {{":ok", std::string("v"), SqlParameterKind::text}});
    ASSERT_FALSE(bound) << c.message;
    EXPECT_EQ(bound.error(), AppError(ErrorCode::sql_statement_invalid, std::string(c.message)));
  }
  std::vector<Statement> none = {{{ref("?1", "?1")}}};
  EXPECT_EQ(bind_sql_parameter_values(none, {}).error().message(), "Enter a value for ?1 to run this SQL.");
}

TEST(SqlParameterValues, ANumberFailureNamesTheLabel) {
  std::vector<Statement> statements = {{{ref("@n", "@N")}}};
  auto bound = bind_sql_parameter_values(statements, {{"@n", std::string("ten"), SqlParameterKind::number}});
  ASSERT_FALSE(bound);
  EXPECT_EQ(bound.error().message(), "@N needs a number.");
}

}  // namespace
}  // namespace ondrel::sql_parameters
