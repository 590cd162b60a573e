// Identifier quoting and placeholder lists for the SQL the application builds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sql_text/identifier_quoting.hpp"
#include "core/sql_text/placeholder_list.hpp"

namespace ondrel::sql_text {
namespace {

TEST(QuotePostgresIdentifiers, DoublesInnerQuotesAndKeepsOrder) {
  EXPECT_EQ(quote_postgres_identifiers({"id", "Say \"hi\"", ""}),
            (std::vector<std::string>{"\"id\"", "\"Say \"\"hi\"\"\"", "\"\""}));
  EXPECT_EQ(quote_postgres_identifiers_as_text({"a\"b"}), (std::vector<std::string>{"\"a\"\"b\"::text"}));
  EXPECT_TRUE(quote_postgres_identifiers({}).empty());
}

TEST(SqlPlaceholderList, JoinsQuestionMarks) {
  EXPECT_EQ(sql_placeholder_list(0), "");
  EXPECT_EQ(sql_placeholder_list(1), "?");
  EXPECT_EQ(sql_placeholder_list(3), "?, ?, ?");
}

}  // namespace
}  // namespace ondrel::sql_text
