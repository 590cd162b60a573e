#include <gtest/gtest.h>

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
      {"-0", std::nullopt, 0},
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

TEST(Json, ParseReportsFaultsAsValues) {
  for (const std::string text : {"", "{", "{} x", "[1,]", "\"\xff\""}) {
    const auto parsed = json::parse(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_FALSE(parsed.error().message.empty());
  }
  EXPECT_TRUE(json::parse("  {\"a\": [1, 2]}\n"));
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
