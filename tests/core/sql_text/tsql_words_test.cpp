// The words the SQL Server editor's run steps look at.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/sql_text/tsql_words.hpp"

namespace ondrel::sql_text {
namespace {

TEST(TsqlWords, SkipsCommentsAndQuotedText) {
  struct Case {
    const char* sql;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"use [My]]Db]; select @x", {"USE", "SELECT", "@X"}},
      {"-- use db\nselect 1 /* use x */ from t", {"SELECT", "1", "FROM", "T"}},
      {"select 'it''s use' , \"use\"", {"SELECT"}},
      {"/* /* nested */ use x */", {"USE", "X"}},  // comments do not nest here
      {"select 'open", {"SELECT"}},
      {"a#b$c _d @@ROWCOUNT #tmp", {"A#B$C", "_D", "@@ROWCOUNT", "TMP"}},
      {"caf\xC3\xA9 na\xC3\xAFve", {"CAF\xC3\xA9", "NA\xC3\xAFVE"}},
      {"use\xC2\xA0" "db", {"USE", "DB"}},  // a no-break space ends a word
  };
  for (const auto& c : cases) EXPECT_EQ(tsql_words(c.sql), c.words) << c.sql;
}

TEST(TsqlWords, UseAndOpenTransactions) {
  EXPECT_TRUE(tsql_mentions_use("USE master"));
  EXPECT_FALSE(tsql_mentions_use("select 'use master' -- use x"));
  EXPECT_FALSE(tsql_mentions_use("select used from t"));

  struct Case {
    bool before;
    std::vector<std::string_view> statements;
    bool open;
  };
  const Case cases[] = {
      {false, {"BEGIN TRAN", "UPDATE t SET a = 1"}, true},
      {false, {"BEGIN TRAN", "UPDATE t SET a = 1", "COMMIT"}, false},
      {true, {"select 1"}, true},
      {true, {"rollback transaction"}, false},
      {false, {"begin distributed transaction"}, true},
      {false, {"BEGIN TRY SELECT 1 END TRY BEGIN CATCH END CATCH"}, false},
      {false, {"select 'BEGIN TRAN'"}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(tsql_transaction_left_open(c.before, c.statements), c.open);
}

}  // namespace
}  // namespace ondrel::sql_text
