#include <gtest/gtest.h>

#include "base/ascii.hpp"

namespace ondrel::ascii {
namespace {

TEST(Ascii, OnlyAsciiLettersChangeCase) {
  EXPECT_EQ(to_lower("MariaDB 10.11 ÄÖ"), "mariadb 10.11 ÄÖ");
  EXPECT_EQ(to_upper("select_1 ä$"), "SELECT_1 ä$");
  EXPECT_TRUE(equals_ignoring_case("NText", "ntext"));
  EXPECT_TRUE(equals_ignoring_case("", ""));
  EXPECT_FALSE(equals_ignoring_case("money", "smallmoney"));
  EXPECT_FALSE(equals_ignoring_case("Ä", "ä"));
}

}  // namespace
}  // namespace ondrel::ascii
