// Which statements a run keeps for each scope, and the cursor rules of "currentStatement".

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/sql_text/postgres_split.hpp"
#include "core/sql_text/run_scope.hpp"
#include "split_expectations.hpp"

namespace ondrel::sql_text {
namespace {

std::vector<std::string> kept(std::string_view text, SqlExecutionScope scope, std::optional<std::uint64_t> cursor) {
  auto split = split_postgres_statements(text);
  EXPECT_TRUE(split.has_value()) << text;
  if (!split) return {};
  auto selected = select_statements_in_scope(text, std::move(*split), scope, cursor);
  EXPECT_TRUE(selected.has_value()) << text;
  if (!selected) return {};
  std::vector<std::string> sqls;
  for (const SplitStatement& s : *selected) sqls.push_back(s.sql);
  return sqls;
}

using Sqls = std::vector<std::string>;

TEST(RunScope, SelectionAndScriptKeepEveryStatement) {
  const std::string text = "SELECT 1; SELECT 2";
  EXPECT_EQ(kept(text, SqlExecutionScope::Script, std::nullopt), (Sqls{"SELECT 1", " SELECT 2"}));
  EXPECT_EQ(kept(text, SqlExecutionScope::Selection, 3), (Sqls{"SELECT 1", " SELECT 2"}));
}

TEST(RunScope, CurrentStatementFollowsTheCursor) {
  // Statements at [0,8], [13,21] and [25,34].
  const std::string text = "SELECT 1;  \n\nSELECT 2;;  SELEC 3 x";
  const struct {
    std::uint64_t cursor;
    Sqls expected;
  } cases[] = {
      {0, {"SELECT 1"}},               // at the start
      {8, {"SELECT 1"}},               // at the end (before its semicolon)
      {9, {"SELECT 1"}},               // just after its semicolon
      {12, {"SELECT 1"}},              // on the blank lines after it
      {13, {"  \n\nSELECT 2"}},        // at the next start
      {22, {"  \n\nSELECT 2"}},        // between its semicolon and the next one
      {23, {}},                        // after two semicolons: nothing
      {24, {}},
      {25, {"  SELEC 3 x"}},           // cut by the scanner: the text does not parse
      {34, {"  SELEC 3 x"}},
      {35, {}},                        // beyond the end of the text
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kept(text, SqlExecutionScope::CurrentStatement, c.cursor), c.expected) << "cursor " << c.cursor;
  }
}

TEST(RunScope, CursorCountsUtf16UnitsAfterMultiByteText) {
  // The emoji counts 2 units: the first statement ends at 11, the second starts at 13.
  const std::string text = "SELECT '\xF0\x9F\x98\x80';  SELECT 2 /* \xC3\xA9 */";
  EXPECT_EQ(kept(text, SqlExecutionScope::CurrentStatement, 11), (Sqls{"SELECT '\xF0\x9F\x98\x80'"}));
  EXPECT_EQ(kept(text, SqlExecutionScope::CurrentStatement, 13), (Sqls{"SELECT '\xF0\x9F\x98\x80'"}));
  EXPECT_EQ(kept(text, SqlExecutionScope::CurrentStatement, 14), (Sqls{"  SELECT 2 /* \xC3\xA9 */"}));
  EXPECT_EQ(kept(text, SqlExecutionScope::CurrentStatement, 30), (Sqls{"  SELECT 2 /* \xC3\xA9 */"}));
  EXPECT_EQ(kept(text, SqlExecutionScope::CurrentStatement, 31), Sqls{});
}

TEST(RunScope, GapWithAWordSelectsNothing) {
  SplitStatement first;
  first.sql = "SELECT 1";
  first.start_offset = 0;
  first.end_offset = 8;
  std::vector<SplitStatement> statements{first};
  const auto selected =
      select_statements_in_scope("SELECT 1; oops SELECT 2", statements, SqlExecutionScope::CurrentStatement, 12);
  ASSERT_TRUE(selected.has_value());
  EXPECT_TRUE(selected->empty());
}

TEST(RunScope, CurrentStatementNeedsACursor) {
  const auto selected = select_statements_in_scope("SELECT 1", {}, SqlExecutionScope::CurrentStatement, std::nullopt);
  ASSERT_FALSE(selected.has_value());
  EXPECT_EQ(selected.error().code(), ErrorCode::sql_invalid_scope);
  EXPECT_EQ(selected.error().message(), testing::kChooseComplete);
}

}  // namespace
}  // namespace ondrel::sql_text
