#include "core/sql_plans/sql_plan_records.hpp"

namespace ondrel::sql_plans {

json::Read<PrepareSqlRequest> PrepareSqlRequest::from_json(const Json& value) {
  auto reader = json::RecordReader::open(value, "struct PrepareSqlRequest", 8);
  if (!reader) return Unexpected(std::move(reader).error());
  PrepareSqlRequest out;
  reader->required("editorId", out.editor_id);
  reader->required("profileId", out.profile_id);
  reader->required("sql", out.sql);
  reader->required("scope", out.scope);
  reader->optional("cursorOffset", out.cursor_offset);
  reader->optional("defaultSchema", out.default_schema);
  reader->optional("statementTimeoutMs", out.statement_timeout_ms);
  reader->optional("ddlLockTimeoutMs", out.ddl_lock_timeout_ms);
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  return out;
}

Json SqlPlanParameter::to_json() const {
  Json object = Json::object();
  object["key"] = key;
  object["label"] = label;
  object["typeName"] = type_name ? Json(*type_name) : Json(nullptr);
  object["numeric"] = numeric;
  return object;
}

Json SqlPlanStatementEntry::to_json() const {
  Json object = Json::object();
  object["statementId"] = statement_id;
  object["startOffset"] = start_offset;
  object["endOffset"] = end_offset;
  object["safety"] = std::string(json::enum_word(safety));
  object["reason"] = reason;
  if (forecast) object["forecast"] = *forecast;
  object["statementClass"] = std::string(json::enum_word(statement_class));
  return object;
}

}  // namespace ondrel::sql_plans
