// Golden texts of the JSON reader: every request record in the application reports through these.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "contracts/json_reader.hpp"

namespace ondrel::json {
namespace {

Json parsed(std::string_view text) { return *parse(text); }

TEST(JsonReader, FoundTable) {
  struct Case {
    const char* json;
    const char* found;
  };
  const Case cases[] = {
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {"5", "integer `5`"},
      {"-5", "integer `-5`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"1.5", "floating point `1.5`"},
      {"2.0", "floating point `2.0`"},
      {"-0.25", "floating point `-0.25`"},
      {"1e20", "floating point `100000000000000000000.0`"},
      {R"("abc")", R"(string "abc")"},
      {R"("a\"b\\c\nd\te")", R"(string "a\"b\\c\nd\te")"},
      {R"("\u0001")", R"(string "\u{1}")"},
      {R"("é")", R"(string "é")"},
      {"null", "null"},
      {"[1,2]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe_found(parsed(c.json)), c.found) << c.json;
}

TEST(JsonReader, MessageShapes) {
  const std::array<std::string_view, 3> kinds = {"onlyInSource", "onlyInTarget", "changed"};
  EXPECT_EQ(missing_field("color").message, "missing field `color`");
  EXPECT_EQ(invalid_type(parsed("5"), "a string").message, "invalid type: integer `5`, expected a string");
  EXPECT_EQ(invalid_value(parsed("-1"), "u32").message, "invalid value: integer `-1`, expected u32");
  EXPECT_EQ(unknown_variant("other", kinds).message,
            "unknown variant `other`, expected one of `onlyInSource`, `onlyInTarget`, `changed`");
  EXPECT_EQ(unknown_variant("x", std::span(kinds).first(2)).message,
            "unknown variant `x`, expected `onlyInSource` or `onlyInTarget`");
  EXPECT_EQ(unknown_variant("x", std::span(kinds).first(1)).message, "unknown variant `x`, expected `onlyInSource`");
  EXPECT_EQ(invalid_length(1, "struct X with 3 elements").message, "invalid length 1, expected struct X with 3 elements");
}

template <class T>
std::string failure_of(std::string_view text) {
  auto read = read_as<T>(parsed(text));
  return read ? std::string("<read>") : read.error().message;
}

TEST(JsonReader, PrimitiveFailuresPerKind) {
  struct Case {
    std::string actual;
    const char* expected;
  };
  const Case cases[] = {
      {failure_of<std::string>("5"), "invalid type: integer `5`, expected a string"},
      {failure_of<std::string>("null"), "invalid type: null, expected a string"},
      {failure_of<bool>(R"("true")"), R"(invalid type: string "true", expected a boolean)"},
      {failure_of<std::uint32_t>("1.5"), "invalid type: floating point `1.5`, expected u32"},
      {failure_of<std::uint32_t>("4294967296"), "invalid value: integer `4294967296`, expected u32"},
      {failure_of<std::uint32_t>("-1"), "invalid value: integer `-1`, expected u32"},
      {failure_of<std::uint64_t>(R"("7")"), R"(invalid type: string "7", expected u64)"},
      {failure_of<std::int64_t>("9223372036854775808"), "invalid value: integer `9223372036854775808`, expected i64"},
      {failure_of<std::int32_t>("true"), "invalid type: boolean `true`, expected i32"},
      {failure_of<std::uint16_t>("70000"), "invalid value: integer `70000`, expected u16"},
      {failure_of<double>("[]"), "invalid type: sequence, expected f64"},
      {failure_of<std::vector<std::string>>("{}"), "invalid type: map, expected a sequence"},
      {failure_of<std::vector<std::string>>(R"(["a", 2])"), "invalid type: integer `2`, expected a string"},
      {failure_of<std::optional<std::string>>("false"), "invalid type: boolean `false`, expected a string"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(JsonReader, ValuesThatRead) {
  EXPECT_EQ(*read_as<std::int64_t>(parsed("-42")), -42);
  EXPECT_EQ(*read_as<std::uint32_t>(parsed("4294967295")), 4294967295u);
  // Values built in code keep small integers signed.
  EXPECT_EQ(*read_as<std::uint8_t>(Json(7)), 7u);
  EXPECT_EQ(read_as<std::uint8_t>(Json(300)).error().message, "invalid value: integer `300`, expected u8");
  EXPECT_EQ(*read_as<double>(parsed("3")), 3.0);
  EXPECT_FALSE(read_as<std::optional<int>>(parsed("null"))->has_value());
  EXPECT_EQ(*read_as<std::vector<std::string>>(parsed(R"(["a","b"])")), (std::vector<std::string>{"a", "b"}));
}

TEST(JsonReader, Variants) {
  const std::array<std::string_view, 2> words = {"overwrite", "skip"};
  EXPECT_EQ(*read_variant(parsed(R"("skip")"), words, "enum RevertOnChanged"), 1u);
  EXPECT_EQ(read_variant(parsed(R"("Skip")"), words, "enum RevertOnChanged").error().message,
            "unknown variant `Skip`, expected `overwrite` or `skip`");
  EXPECT_EQ(read_variant(parsed("1"), words, "enum RevertOnChanged").error().message,
            "invalid type: integer `1`, expected enum RevertOnChanged");
}

// A record read from an object or from a positional array.
struct Choice {
  std::optional<std::string> id;
  std::optional<std::string> new_name;
  std::string color;

  static Read<Choice> from_json(const Json& value) {
    auto reader = RecordReader::open(value, "struct Choice", 3);
    if (!reader) return Unexpected(std::move(reader).error());
    Choice out;
    reader->optional("id", out.id);
    reader->optional("newName", out.new_name);
    reader->required("color", out.color);
    if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
    return out;
  }
};

TEST(JsonReader, RecordsFromObjectsAndArrays) {
  auto object = read_as<Choice>(parsed(R"({"color":"red","newName":null,"extra":1})"));
  ASSERT_TRUE(object);
  EXPECT_EQ(object->color, "red");
  EXPECT_FALSE(object->new_name);
  auto array = read_as<Choice>(parsed(R"(["w1", null, "blue"])"));
  ASSERT_TRUE(array);
  EXPECT_EQ(array->id, "w1");
  EXPECT_EQ(array->color, "blue");

  struct Case {
    const char* json;
    const char* message;
  };
  const Case failures[] = {
      {R"({"id":"a"})", "missing field `color`"},
      {R"({"color":5})", "invalid type: integer `5`, expected a string"},
      {R"({"color":null})", "invalid type: null, expected a string"},
      // A wrong value is reported before a missing field.
      {R"({"id":7})", "invalid type: integer `7`, expected a string"},
      {R"(["a"])", "invalid length 1, expected struct Choice with 3 elements"},
      {R"(["a", null, "c", "d"])", "invalid length 4, expected fewer elements in array"},
      {R"("text")", R"(invalid type: string "text", expected struct Choice)"},
      {"7", "invalid type: integer `7`, expected struct Choice"},
  };
  for (const auto& f : failures) EXPECT_EQ(failure_of<Choice>(f.json), f.message) << f.json;
}

}  // namespace
}  // namespace ondrel::json
