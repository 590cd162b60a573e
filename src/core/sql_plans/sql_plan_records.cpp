#include "core/sql_plans/sql_plan_records.hpp"

namespace ondrel::sql_plans {

json::Read<PrepareSqlRequest> PrepareSqlRequest::from_json(const Json& value) {
  return json::read_record<PrepareSqlRequest>(value, "struct PrepareSqlRequest", 8,
                                              [&](json::RecordReader& r, PrepareSqlRequest& out) {
                                                r.required("editorId", out.editor_id);
                                                r.required("profileId", out.profile_id);
                                                r.required("sql", out.sql);
                                                r.required("scope", out.scope);
                                                r.optional("cursorOffset", out.cursor_offset);
                                                r.optional("defaultSchema", out.default_schema);
                                                r.optional("statementTimeoutMs", out.statement_timeout_ms);
                                                r.optional("ddlLockTimeoutMs", out.ddl_lock_timeout_ms);
                                              });
}

Json SqlPlanStatementEntry::to_json() const {
  Json object = Json::object();
  object["statementId"] = statement_id;
  object["startOffset"] = start_offset;
  object["endOffset"] = end_offset;
  object["safety"] = std::string(sql_text::statement_safety_name(safety));
  object["reason"] = reason;
  if (forecast) object["forecast"] = *forecast;
  object["statementClass"] = std::string(sql_text::statement_class_name(statement_class));
  return object;
}

}  // namespace ondrel::sql_plans
