#pragma once
// The relations and columns an SQL editor completes, as every engine's completion answers them.

#include <string>
#include <vector>

#include "contracts/json.hpp"

namespace ondrel::sqlite_completion {

struct CompletionColumn {
  std::string name;
  std::string database_type;             // the declared type; empty when none
  std::vector<std::string> enum_values;  // the engines with enumerated types fill it

  // {"name", "databaseType", "enumValues"}.
  Json to_json() const;
  friend bool operator==(const CompletionColumn&, const CompletionColumn&) = default;
};

struct CompletionRelation {
  std::string schema_name;
  std::string name;
  std::vector<CompletionColumn> columns;

  // {"schemaName", "name", "columns"}.
  Json to_json() const;
  friend bool operator==(const CompletionRelation&, const CompletionRelation&) = default;
};

}  // namespace ondrel::sqlite_completion
