#include "core/result_values/sql_column_metadata.hpp"

namespace ondrel::result_values {

Json SqlColumnMetadata::to_json() const {
  Json object = Json::object();
  object["name"] = name;
  object["databaseType"] = database_type ? Json(*database_type) : Json(nullptr);
  object["typeOid"] = type_oid ? Json(*type_oid) : Json(nullptr);
  object["nullable"] = nullable ? Json(*nullable) : Json(nullptr);
  return object;
}

}  // namespace ondrel::result_values
