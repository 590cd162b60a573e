#pragma once
// The description of one result column as the page receives it.

#include <cstdint>
#include <optional>
#include <string>

#include "contracts/json.hpp"

namespace ondrel::result_values {

class JsonTextWriter;

struct SqlColumnMetadata {
  std::string name;
  std::optional<std::string> database_type;  // the type name the server reported
  std::optional<std::uint32_t> type_oid;     // PostgreSQL only
  std::optional<bool> nullable;              // when the engine says

  // {"name", "databaseType", "typeOid", "nullable"}, absent values written as null.
  Json to_json() const;
  void write_json(JsonTextWriter& out) const;
  friend bool operator==(const SqlColumnMetadata&, const SqlColumnMetadata&) = default;
};

}  // namespace ondrel::result_values
