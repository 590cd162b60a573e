// The table-list records built from each engine's listing rows: order, grouping, kinds, failures
// and the JSON the object tree reads.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/connections/catalog_schemas.hpp"

namespace ondrel::connections {
namespace {

using Row = PostgresTableListRow;

// "schema: table(kind), ..." per schema, for comparing a whole list at once.
std::vector<std::string> outline(const CatalogSchemas& list) {
  std::vector<std::string> lines;
  for (const auto& schema : list.schemas) {
    std::string line = schema.name + ":";
    for (const auto& table : schema.tables) {
      line += " " + table.name;
      if (table.kind == CatalogTableKind::partitioned_table) line += "(p)";
    }
    lines.push_back(line);
  }
  return lines;
}

TEST(CatalogSchemas, NamesOrderByTheirLowerCaseFormThenByTheirBytes) {
  struct Case {
    const char* a;
    const char* b;
    bool a_first;
  };
  const Case cases[] = {
      {"Sales", "sales", true},   // equal when folded: the bytes decide, upper case first
      {"apple", "Banana", true},  // folded, a < b although 'B' < 'a' in bytes
      {"Zeta", "alpha", false},
      {"ÄRGER", "ärger", true},  // non-ASCII letters fold too
      {"ärger", "Zoo", false},   // 'ä' folds above every ASCII letter
      {"ab", "abc", true},
      {"same", "same", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cmp_names_case_insensitive(c.a, c.b) < 0, c.a_first) << c.a << " vs " << c.b;
  }
  EXPECT_EQ(cmp_names_case_insensitive("same", "same"), std::strong_ordering::equal);
}

TEST(CatalogSchemas, PostgresRowsAreSortedAndGroupedWithEmptySchemasKept) {
  // In the server's byte order, as the listing's ORDER BY gives them.
  std::vector<Row> rows = {
      {"Sales", std::string("orders"), std::string("r")},
      {"empty", std::nullopt, std::nullopt},
      {"public", std::string("Zebra"), std::string("r")},
      {"public", std::string("apple"), std::string("r")},
      {"public", std::string("measurements"), std::string("p")},
      {"sales", std::string("Orders"), std::string("r")},
      {"sales", std::string("orders"), std::string("r")},
  };
  auto list = postgres_catalog_schemas("profile-1", "generation-1", rows);
  ASSERT_TRUE(list.has_value()) << list.error().message();
  EXPECT_EQ(outline(*list), (std::vector<std::string>{"empty:", "public: apple measurements(p) Zebra",
                                                      "Sales: orders", "sales: Orders orders"}));
  EXPECT_EQ(list->profileId, "profile-1");
  EXPECT_EQ(list->sessionGeneration, "generation-1");
  EXPECT_FALSE(list->loadedAt.empty());
  EXPECT_EQ(list->loadedAt.find_first_not_of("0123456789"), std::string::npos);
}

TEST(CatalogSchemas, AnUnknownOrMissingKindFailsTheWholeList) {
  const std::vector<std::vector<Row>> bad = {
      {{"public", std::string("a"), std::string("r")}, {"public", std::string("v"), std::string("v")}},
      {{"public", std::string("a"), std::nullopt}},
  };
  for (const auto& rows : bad) {
    auto list = postgres_catalog_schemas("p", "g", rows);
    ASSERT_FALSE(list.has_value());
    EXPECT_EQ(list.error().code(), ErrorCode::metadata_query_failed);
    EXPECT_EQ(list.error().message(), "Ondrel could not load table metadata.");
  }
}

TEST(CatalogSchemas, SqlServerKeepsTheQueryOrderAndMySqlIsOneSchema) {
  auto sqlserver = sqlserver_catalog_schemas(
      "p", "g", {{"dbo", "b", false}, {"dbo", "a", true}, {"Sales", "x", false}, {"dbo", "c", false}});
  ASSERT_TRUE(sqlserver.has_value());
  EXPECT_EQ(outline(*sqlserver), (std::vector<std::string>{"dbo: b a(p)", "Sales: x", "dbo: c"}));

  auto mysql = mysql_catalog_schemas("p", "g", "", {"b", "a"});
  ASSERT_TRUE(mysql.has_value());
  EXPECT_EQ(outline(*mysql), (std::vector<std::string>{": b a"}));
}

TEST(CatalogSchemas, JsonCarriesTheKeysInOrderAndTheKindNames) {
  CatalogSchemas list{"p", "g", "1700000000000",
                      {{"public", {{"t", CatalogTableKind::table}, {"m", CatalogTableKind::partitioned_table}}},
                       {"empty", {}}}};
  EXPECT_EQ(list.to_json().dump(),
            R"({"profileId":"p","sessionGeneration":"g","loadedAt":"1700000000000","schemas":[{"name":"public",)"
            R"("tables":[{"name":"t","kind":"table"},{"name":"m","kind":"partitionedTable"}]},)"
            R"({"name":"empty","tables":[]}]})");
}

}  // namespace
}  // namespace ondrel::connections
