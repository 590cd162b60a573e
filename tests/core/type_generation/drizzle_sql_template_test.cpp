#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/type_generation/drizzle_sql_template.hpp"

namespace ondrel::type_generation {
namespace {

TEST(DrizzleSqlTemplate, EscapesBackslashesFirst) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"  now()  ", "sql`now()`"},
      {"a`b", "sql`a\\`b`"},
      {"\\`", "sql`\\\\\\``"},  // backslash then backtick: three backslashes before the backtick
      {"'${x}'", "sql`'\\${x}'`"},
      {"$ {x} $", "sql`$ {x} $`"},
      {"C:\\path", "sql`C:\\\\path`"},
  };
  for (const auto& [expression, rendered] : cases) EXPECT_EQ(drizzle_sql_template(expression), rendered) << expression;
}

}  // namespace
}  // namespace ondrel::type_generation
