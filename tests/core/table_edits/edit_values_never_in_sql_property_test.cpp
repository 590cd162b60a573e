// Property: the grid edit statements never hold the values they apply; every value is a parameter.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/table_edits/postgres_edit_sql.hpp"

namespace ondrel::table_edits {
namespace {

TEST(TableEditProperty, NoEditValueAppearsInTheStatement) {
  std::mt19937 random(7);
  const std::vector<std::string> hostile = {"'", "'; DELETE FROM t; --", "$1", "\"", "/*", "\\", "\n"};
  const ColumnTypes types = {{"id", "integer"}, {"name", "text"}, {"doc", "json"}, {"at", "timestamp with time zone"}};
  const std::vector<std::string> columns = {"name", "doc", "at", "untyped"};
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> markers;
    auto value = [&]() {
      markers.push_back("EDITVAL" + std::to_string(round) + "N" + std::to_string(markers.size()) + "Z");
      return TableEditValue{hostile[random() % hostile.size()] + markers.back()};
    };
    TableRowIdentity identity{TableRowIdentityKind::primary_key, "pk", {"id"}, {value().text.value()}};
    TableEditRowChange change{identity, {}};
    TableEditInsert insert;
    TableEditDelete removal{identity, {}};
    for (const std::string& column : columns) {
      if (random() % 2 == 0) change.changes.push_back({column, value(), value()});
      if (column != "untyped" && random() % 2 == 0) insert.values.push_back({column, value()});
      if (column != "untyped" && random() % 2 == 0) removal.original.push_back({column, value()});
    }
    std::vector<std::string> statements;
    if (!change.changes.empty()) statements.push_back(build_postgres_update("s", "t", change, types).value());
    statements.push_back(build_postgres_insert("s", "t", insert, types).value());
    statements.push_back(build_postgres_delete("s", "t", removal, types).value());
    for (const std::string& sql : statements) {
      for (const std::string& marker : markers) EXPECT_EQ(sql.find(marker), std::string::npos) << sql;
    }
  }
}

}  // namespace
}  // namespace ondrel::table_edits
