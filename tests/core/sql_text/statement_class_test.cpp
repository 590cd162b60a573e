// The ddl / dml / other label and the read-only query test, by leading words.

#include <gtest/gtest.h>

#include "core/sql_text/read_only_query.hpp"
#include "core/sql_text/statement_class.hpp"

namespace ondrel::sql_text {
namespace {

TEST(StatementClass, ReadsTheLeadingWord) {
  const struct {
    const char* sql;
    SqlStatementClass expected;
  } cases[] = {
      {"-- tidy up\nDROP TABLE t", SqlStatementClass::Ddl},
      {"/* note */ refresh materialized view v", SqlStatementClass::Ddl},
      {"TRUNCATE t", SqlStatementClass::Ddl},
      {"insert into t values (1)", SqlStatementClass::Dml},
      {"UPSERT INTO t VALUES (1)", SqlStatementClass::Dml},
      {"WITH d AS (DELETE FROM t RETURNING id) SELECT * FROM d", SqlStatementClass::Dml},
      {"WITH x AS (SELECT 1) SELECT * FROM x", SqlStatementClass::Other},
      {"WITH", SqlStatementClass::Other},
      {"WITH x AS (SELECT 'insert') SELECT $$update$$, \"delete\", `merge`, [insert]", SqlStatementClass::Other},
      {"\"DROP\" TABLE t", SqlStatementClass::Other},
      {"\"weird name\" DELETE", SqlStatementClass::Dml},
      {"$body$ DROP $body$ SELECT 1", SqlStatementClass::Other},
      {"$ DROP", SqlStatementClass::Ddl},
      {"SELECT 1", SqlStatementClass::Other},
      {"", SqlStatementClass::Other},
      {"\xC3\xA9" "DROP TABLE t", SqlStatementClass::Other},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_statement_class(c.sql), c.expected) << c.sql;
  EXPECT_EQ(statement_class_name(SqlStatementClass::Ddl), "ddl");
  EXPECT_EQ(statement_class_name(SqlStatementClass::Dml), "dml");
  EXPECT_EQ(statement_class_name(SqlStatementClass::Other), "other");
}

TEST(ReadOnlyQuery, NeedsReadOnlySafetyAndAQueryKeyword) {
  constexpr auto kRead = StatementSafety::ReadOnly;
  const struct {
    const char* sql;
    StatementSafety safety;
    bool expected;
  } cases[] = {
      {"select 1", kRead, true},
      {"  \n( (WITH x AS (SELECT 1) SELECT * FROM x))", kRead, true},
      {"values (1)", kRead, true},
      {"TABLE t", kRead, true},
      {"SELECT1", kRead, true},
      {"\xC2\xA0SELECT 1", kRead, true},
      {"SELECTED", kRead, false},
      {"-- read\nSELECT 1", kRead, false},
      {"SHOW work_mem", kRead, false},
      {"SELECT * FROM t FOR UPDATE", StatementSafety::Mutation, false},
      {"SELECT 1", StatementSafety::HighRisk, false},
      {"", kRead, false},
      {" ( ( ", kRead, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_read_only_query(c.sql, c.safety), c.expected) << c.sql;
}

}  // namespace
}  // namespace ondrel::sql_text
