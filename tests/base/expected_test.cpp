#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/expected.hpp"

namespace ondrel {
namespace {

Expected<int, std::string> parse_digit(char c) {
  if (c < '0' || c > '9') return Unexpected(std::string("not a digit: ") + c);
  return c - '0';
}

TEST(Expected, CarriesAValueOrAnError) {
  const auto seven = parse_digit('7');
  ASSERT_TRUE(seven);
  EXPECT_EQ(*seven, 7);
  const auto bad = parse_digit('x');
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "not a digit: x");
  EXPECT_EQ(bad.value_or(-1), -1);
}

TEST(Expected, MovesOnlyValuesAndVoidResults) {
  Expected<std::unique_ptr<int>, std::string> owned = std::make_unique<int>(5);
  ASSERT_TRUE(owned);
  const auto taken = std::move(owned).value();
  EXPECT_EQ(*taken, 5);

  Expected<void, std::string> fine;
  EXPECT_TRUE(fine);
  Expected<void, std::string> failed = Unexpected(std::string("no"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "no");
}

}  // namespace
}  // namespace ondrel
