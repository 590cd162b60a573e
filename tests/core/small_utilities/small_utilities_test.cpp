// The application name sent to servers, identifier quoting and Drizzle sql templates.

#include <gtest/gtest.h>

#include "core/small_utilities/connection_application_name.hpp"
#include "core/small_utilities/sql_text_helpers.hpp"

namespace ondrel::utilities {
namespace {

TEST(ConnectionApplicationName, TrimsAndFallsBackToOndrel) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"", "Ondrel"}, {"   \t", "Ondrel"}, {"  Reports  ", "Reports"}, {"\u00a0Nightly\u3000", "Nightly"}, {"a b", "a b"},
  };
  for (const auto& [configured, sent] : cases) {
    set_connection_application_name(configured);
    EXPECT_EQ(connection_application_name(), sent) << configured;
  }
  set_connection_application_name("");
}

TEST(QuotePostgresIdentifiers, DoublesInnerQuotesAndKeepsOrder) {
  EXPECT_EQ(quote_postgres_identifiers({"id", "Say \"hi\"", ""}),
            (std::vector<std::string>{"\"id\"", "\"Say \"\"hi\"\"\"", "\"\""}));
  EXPECT_EQ(quote_postgres_identifiers_as_text({"a\"b"}), (std::vector<std::string>{"\"a\"\"b\"::text"}));
  EXPECT_TRUE(quote_postgres_identifiers({}).empty());
}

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
}  // namespace ondrel::utilities
