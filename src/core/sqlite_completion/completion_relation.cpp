#include "core/sqlite_completion/completion_relation.hpp"

namespace ondrel::sqlite_completion {

Json CompletionColumn::to_json() const {
  Json object = Json::object();
  object["name"] = name;
  object["databaseType"] = database_type;
  object["enumValues"] = enum_values;
  return object;
}

Json CompletionRelation::to_json() const {
  Json object = Json::object();
  object["schemaName"] = schema_name;
  object["name"] = name;
  Json list = Json::array();
  for (const auto& column : columns) list.push_back(column.to_json());
  object["columns"] = std::move(list);
  return object;
}

}  // namespace ondrel::sqlite_completion
