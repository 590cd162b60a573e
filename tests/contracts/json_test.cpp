#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#include "contracts/json.hpp"

namespace ondrel {
namespace {

TEST(Json, NumberRulesAreDecidedByTheWrittenForm) {
  const struct {
    std::string text;
    std::optional<std::uint64_t> unsigned_value;
    std::optional<std::int64_t> signed_value;
  } cases[] = {
      {"0", 0, 0},
      {"4", 4, 4},
      {"18446744073709551615", UINT64_MAX, std::nullopt},
      {"18446744073709551616", std::nullopt, std::nullopt},  // beyond 64 bits
      {"4.0", std::nullopt, std::nullopt},
      {"1e2", std::nullopt, std::nullopt},
      {"-1", std::nullopt, -1},
      {"-0", 0, 0},  // the value is zero; the sign carries nothing
      {"7", 7, 7},
      {"7.0", std::nullopt, std::nullopt},
      {"\"14\"", std::nullopt, std::nullopt},
      {"true", std::nullopt, std::nullopt},
      {"null", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto parsed = json::parse(c.text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(json::unsigned_integer(*parsed), c.unsigned_value) << c.text;
    EXPECT_EQ(json::signed_integer(*parsed), c.signed_value) << c.text;
  }
}

TEST(Json, IntegersBuiltInCodeFollowTheSameRules) {
  // Json(7) is stored as a signed integer; its value is what counts.
  EXPECT_EQ(json::unsigned_integer(Json(7)), 7u);
  EXPECT_EQ(json::unsigned_integer(Json(0)), 0u);
  EXPECT_EQ(json::unsigned_integer(Json(INT64_MAX)), static_cast<std::uint64_t>(INT64_MAX));
  EXPECT_EQ(json::unsigned_integer(Json(-1)), std::nullopt);
  EXPECT_EQ(json::unsigned_integer(Json(INT64_MIN)), std::nullopt);
  EXPECT_EQ(json::unsigned_integer(Json(7.0)), std::nullopt);
  EXPECT_EQ(json::unsigned_integer(Json("7")), std::nullopt);
  EXPECT_EQ(json::signed_integer(Json(-1)), -1);
}

TEST(Json, ParseReportsFaultsAsValues) {
  for (const std::string text : {"", "{", "{} x", "[1,]", "\"\xff\""}) {
    const auto parsed = json::parse(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_FALSE(parsed.error().message.empty());
  }
  EXPECT_TRUE(json::parse("  {\"a\": [1, 2]}\n"));
}

TEST(Json, ObjectsKeepDocumentOrderAndTheLastOfRepeatedKeys) {
  const Json small = *json::parse(R"({"b":1,"a":{"y":[1,{"z":null}],"x":2},"b":3})");
  EXPECT_EQ(*json::to_compact_text(small), R"({"b":3,"a":{"y":[1,{"z":null}],"x":2}})");
  // large objects are indexed while they are built; the same rules hold there
  std::string text = "{";
  for (int i = 0; i < 50000; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
  text += ",\"k7\":\"again\",\"k20000\":[true]}";
  const Json large = *json::parse(text);
  ASSERT_EQ(large.size(), 50000u);
  EXPECT_EQ(large.begin().key(), "k0");
  EXPECT_EQ(std::prev(large.end()).key(), "k49999");
  EXPECT_EQ(large["k7"], "again");
  EXPECT_EQ(large["k20000"], Json::array({true}));
  EXPECT_EQ(*json::member(large, "k49999"), 49999u);
  EXPECT_FALSE(json::parse_unique_keys(text));
  EXPECT_EQ(json::parse_unique_keys(R"({"a":{"b":1,"b":2}})").error().message, "duplicate key \"b\"");
  EXPECT_TRUE(json::parse_unique_keys(R"({"a":{"b":1},"c":{"b":2}})"));
}

TEST(Json, CompactTextKeepsInsertionOrder) {
  Json value = Json::object();
  value["z"] = 1u;
  value["a"] = Json::array({true, nullptr, "t\tab"});
  EXPECT_EQ(*json::to_compact_text(value), R"({"z":1,"a":[true,null,"t\tab"]})");
  Json bad = std::string("\xff");
  EXPECT_FALSE(json::to_compact_text(bad));
  EXPECT_EQ(json::to_compact_text_lossy(bad), "\"\xEF\xBF\xBD\"");
}

TEST(Json, MemberLooksUpObjectsOnly) {
  const Json object = *json::parse(R"({"a":1,"B":2})");
  ASSERT_NE(json::member(object, "a"), nullptr);
  EXPECT_EQ(json::member(object, "b"), nullptr);
  EXPECT_EQ(json::member(Json::array({1}), "a"), nullptr);
  EXPECT_EQ(json::string(Json("x")), "x");
  EXPECT_EQ(json::boolean(Json(1)), std::nullopt);
}

}  // namespace
}  // namespace ondrel
