#pragma once
// The data checks a schema design asks of a live session before it runs ("check_schema_design").

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/json_reader.hpp"

namespace ondrel::schema_design {

enum class SchemaDesignCheckKind : std::uint8_t { row_count, null_count, non_null_count, duplicates, orphans, dependents };

// One check, an object tagged by "kind"; which fields it has depends on the kind:
//   rowCount: id, schemaName, tableName
//   nullCount, nonNullCount: and columnName
//   duplicates: and columnNames
//   orphans: and columnNames, targetSchemaName, targetTableName, targetColumnNames
//   dependents: and columnName (null or absent: the whole table)
struct SchemaDesignCheck {
  SchemaDesignCheckKind kind = SchemaDesignCheckKind::row_count;
  std::string id;
  std::string schema_name;
  std::string table_name;
  std::optional<std::string> column_name;
  std::vector<std::string> column_names;
  std::string target_schema_name;
  std::string target_table_name;
  std::vector<std::string> target_column_names;

  static json::Read<SchemaDesignCheck> from_json(const Json& value);
};

struct SchemaDesignCheckRequest {
  std::string profile_id;
  std::string session_generation;
  std::vector<SchemaDesignCheck> checks;

  static json::Read<SchemaDesignCheckRequest> from_json(const Json& value);
};

}  // namespace ondrel::schema_design

template <>
struct ondrel::json::EnumWords<ondrel::schema_design::SchemaDesignCheckKind> {
  static constexpr std::array<std::string_view, 6> words{"rowCount",   "nullCount", "nonNullCount",
                                                         "duplicates", "orphans",   "dependents"};
};
