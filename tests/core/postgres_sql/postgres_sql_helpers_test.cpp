// The small PostgreSQL helpers shared by previews, edits and editor runs.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/pgwire_text_rows.hpp"
#include "core/postgres_sql/postgres_type_kinds.hpp"
#include "core/postgres_sql/preview_relation_kind.hpp"
#include "core/postgres_sql/text_columns.hpp"
#include "core/sql_scripts/statement_script.hpp"
#include "core/sql_text/identifier_quoting.hpp"

namespace ondrel::postgres_sql {
namespace {

// The value of a read that must succeed; a failure fails the test and gives an empty value.
template <class T>
T value_of(Expected<T, AppError> read) {
  EXPECT_TRUE(read) << (read ? "" : std::string(read.error().message()));
  return read ? std::move(*read) : T{};
}

TEST(PostgresIdentifierQuoting, KeepsCaseAndDoublesQuotes) {
  EXPECT_EQ(sql_text::quote_identifier("Orders"), "\"Orders\"");
  EXPECT_EQ(sql_text::quote_identifier("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(sql_text::quote_identifier(""), "\"\"");
}

TEST(PostgresBitType, BitWithOrWithoutLength) {
  struct Case {
    std::optional<std::string_view> name;
    bool bit;
  };
  const Case cases[] = {
      {"bit", true},          {"BIT", true},          {"  BIT(8)  ", true}, {"bit(1)", true},
      {"bit varying", false}, {"bit varying(8)", false}, {"varbit", false},  {"bits", false},
      {"", false},            {std::nullopt, false},  {"tinyint(1)", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_postgres_bit_type(c.name), c.bit) << c.name.value_or("(absent)");
}

TEST(PostgresDisplayKind, ByTypeOid) {
  using Kind = PostgresPreviewDisplayKind;
  struct Case {
    std::uint32_t oid;
    Kind kind;
  };
  const Case cases[] = {
      {16, Kind::boolean},    {17, Kind::binary},     {20, Kind::numeric},    {21, Kind::numeric},
      {23, Kind::numeric},    {26, Kind::numeric},    {700, Kind::numeric},   {701, Kind::numeric},
      {790, Kind::numeric},   {1700, Kind::numeric},  {114, Kind::json},      {3802, Kind::json},
      {1082, Kind::temporal}, {1083, Kind::temporal}, {1114, Kind::temporal}, {1184, Kind::temporal},
      {1186, Kind::temporal}, {1266, Kind::temporal}, {25, Kind::text},       {1043, Kind::text},
      {2950, Kind::text},     {1007, Kind::text},     {16390, Kind::text},  // uuid, int4[], a domain's own oid
  };
  for (const auto& c : cases) EXPECT_EQ(preview_display_kind(c.oid), c.kind) << c.oid;
}

TEST(PreviewRelationKind, ViewsMaterializedViewsAndTables) {
  EXPECT_EQ(value_of(preview_relation_kind("v")), PreviewRelationKind::view);
  EXPECT_EQ(value_of(preview_relation_kind("m")), PreviewRelationKind::materialized_view);
  EXPECT_EQ(value_of(preview_relation_kind("r")), PreviewRelationKind::table);
  EXPECT_EQ(value_of(preview_relation_kind("p")), PreviewRelationKind::table);
  const AppError refused(ErrorCode::table_not_previewable, "This table or view cannot be previewed.");
  for (const char* other : {"f", "S", "i", "", "rv", "R"}) {
    const auto kind = preview_relation_kind(other);
    ASSERT_FALSE(kind) << other;
    EXPECT_EQ(kind.error(), refused) << other;
  }
}

TEST(JoinStatementTexts, OneStatementStaysAsWrittenSeveralGetSemicolons) {
  using sql_scripts::join_statement_texts;
  struct Case {
    const char* name;
    std::vector<std::string_view> statements;
    std::string script;
  };
  const std::vector<Case> cases = {
      {"none", {}, ""},
      {"one without semicolon", {"  select 1  "}, "select 1"},
      {"one with semicolon", {"select 1;"}, "select 1;"},
      {"two, the first without", {"select 1", " select 2;\n"}, "select 1;\nselect 2;"},
      {"unicode white space trimmed", {"\u00A0select 1\u2003", "select 2"}, "select 1;\nselect 2;"},
      {"empty statement among others", {"select 1", ""}, "select 1;\n;"},
  };
  for (const auto& c : cases) EXPECT_EQ(join_statement_texts(c.statements), c.script) << c.name;
}

// A result with the given column types and text cells, as the server would send it.
pgwire::StatementResult result_of(const std::vector<std::uint32_t>& types,
                                  const std::vector<ondrel::testing::TextRow>& rows) {
  pgwire::StatementResult result;
  for (const auto type : types) result.columns.push_back(pgwire::Column{"c", 0, 0, type, -1, -1, pgwire::Format::text});
  result.rows.set_column_count(types.size());
  ondrel::testing::append_text_rows(result.rows, rows);
  return result;
}

constexpr std::uint32_t kText = 25, kName = 19, kInt4 = 23;

TEST(TextColumns, ReadTextColumnsOfEveryRow) {
  const auto rows = result_of({kName, kText}, {{"id", "integer"}, {"label", "text"}, {"id", "bigint"}});
  EXPECT_EQ(value_of(collect_first_column_texts(rows)), (std::vector<std::string>{"id", "label", "id"}));
  EXPECT_EQ(value_of(collect_text_pairs(rows)), (std::vector<std::pair<std::string, std::string>>{
                                          {"id", "integer"}, {"label", "text"}, {"id", "bigint"}}));
  // A later row replaces an earlier one with the same first text.
  EXPECT_EQ(value_of(collect_text_map(rows)), (std::map<std::string, std::string>{{"id", "bigint"}, {"label", "text"}}));
  EXPECT_EQ(value_of(collect_first_column_texts(result_of({kText}, {}))), std::vector<std::string>{});
}

TEST(TextColumns, ANullOrNonTextCellFailsTheWholeRead) {
  const AppError failed(ErrorCode::table_preview_failed, "Ondrel could not load data from this table.");
  struct Case {
    const char* name;
    pgwire::StatementResult rows;
  };
  std::vector<Case> cases;
  cases.push_back({"NULL in the first column", result_of({kText, kText}, {{"a", "b"}, {std::nullopt, "c"}})});
  cases.push_back({"integer first column", result_of({kInt4, kText}, {{"1", "b"}})});
  cases.push_back({"NULL in the second column", result_of({kText, kText}, {{"a", std::nullopt}})});
  cases.push_back({"only one column", result_of({kText}, {{"a"}})});
  for (const auto& c : cases) {
    const auto pairs = collect_text_pairs(c.rows);
    ASSERT_FALSE(pairs) << c.name;
    EXPECT_EQ(pairs.error(), failed) << c.name;
    EXPECT_FALSE(collect_text_map(c.rows)) << c.name;
  }
  EXPECT_EQ(collect_first_column_texts(cases[1].rows).error(), failed);
  EXPECT_TRUE(collect_first_column_texts(cases[2].rows));  // the first column alone is fine
}

}  // namespace
}  // namespace ondrel::postgres_sql
