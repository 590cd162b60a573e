#include "core/schema_design/schema_design_checks.hpp"

namespace ondrel::schema_design {

json::Read<SchemaDesignCheck> SchemaDesignCheck::from_json(const Json& value) {
  if (!value.is_object()) return Unexpected(json::invalid_type(value, "internally tagged enum SchemaDesignCheck"));
  const Json* tag = json::member(value, "kind");
  if (tag == nullptr) return Unexpected(json::missing_field("kind"));
  if (!tag->is_string()) return Unexpected(json::invalid_type(*tag, "variant identifier"));
  auto kind = json::read_as<SchemaDesignCheckKind>(*tag);
  if (!kind) return Unexpected(std::move(kind).error());

  using Kind = SchemaDesignCheckKind;
  auto fields = [kind = *kind](json::RecordReader& reader, SchemaDesignCheck& out) {
    out.kind = kind;
    reader.required("id", out.id);
    reader.required("schemaName", out.schema_name);
    reader.required("tableName", out.table_name);
    switch (out.kind) {
      case Kind::row_count:
        break;
      case Kind::null_count:
      case Kind::non_null_count: {
        std::string column;
        reader.required("columnName", column);
        out.column_name = std::move(column);
        break;
      }
      case Kind::dependents:
        reader.optional("columnName", out.column_name);
        break;
      case Kind::duplicates:
        reader.required("columnNames", out.column_names);
        break;
      case Kind::orphans:
        reader.required("columnNames", out.column_names);
        reader.required("targetSchemaName", out.target_schema_name);
        reader.required("targetTableName", out.target_table_name);
        reader.required("targetColumnNames", out.target_column_names);
        break;
    }
  };
  return json::read_record<SchemaDesignCheck>(value, "struct variant SchemaDesignCheck", 7, fields,
                                              /*positional=*/false);
}

json::Read<SchemaDesignCheckRequest> SchemaDesignCheckRequest::from_json(const Json& value) {
  return json::read_record<SchemaDesignCheckRequest>(value, "struct SchemaDesignCheckRequest", 3,
                                                     [&](json::RecordReader& r, SchemaDesignCheckRequest& out) {
                                                       r.required("profileId", out.profile_id);
                                                       r.required("sessionGeneration", out.session_generation);
                                                       r.required("checks", out.checks);
                                                     });
}

}  // namespace ondrel::schema_design
