#include "core/result_values/sql_column_metadata.hpp"

#include "core/result_values/json_text_writer.hpp"

namespace ondrel::result_values {

Json SqlColumnMetadata::to_json() const {
  Json object = Json::object();
  object["name"] = name;
  object["databaseType"] = database_type ? Json(*database_type) : Json(nullptr);
  object["typeOid"] = type_oid ? Json(*type_oid) : Json(nullptr);
  object["nullable"] = nullable ? Json(*nullable) : Json(nullptr);
  return object;
}

void SqlColumnMetadata::write_json(JsonTextWriter& out) const {
  out.begin_object();
  out.key("name");
  out.string(name);
  out.key("databaseType");
  out.optional_string(database_type);
  out.key("typeOid");
  if (type_oid) {
    out.unsigned_number(*type_oid);
  } else {
    out.null();
  }
  out.key("nullable");
  if (nullable) {
    out.boolean(*nullable);
  } else {
    out.null();
  }
  out.end_object();
}

}  // namespace ondrel::result_values
