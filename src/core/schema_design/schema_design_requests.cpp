#include "core/schema_design/schema_design_requests.hpp"
#include "base/status_macros.hpp"

namespace ondrel::schema_design {
namespace {

void read_run_keys(json::RecordReader& reader, RunSchemaDesignRequest& out) {
  reader.required("profileId", out.profile_id);
  reader.required("sessionGeneration", out.session_generation);
  reader.required("mode", out.mode);
  reader.required("statements", out.statements);
  reader.required("lockTimeoutMs", out.lock_timeout_ms);
  reader.required("statementTimeoutMs", out.statement_timeout_ms);
}

}  // namespace

json::Read<CreateSchemaDesignRequest> CreateSchemaDesignRequest::from_json(const Json& value) {
  return json::read_record<CreateSchemaDesignRequest>(value, "struct CreateSchemaDesignRequest", 8,
                                                      [&](json::RecordReader& r, CreateSchemaDesignRequest& out) {
                                                        r.required("id", out.id);
                                                        r.required("workspaceId", out.workspace_id);
                                                        r.required("profileId", out.profile_id);
                                                        r.required("databaseName", out.database_name);
                                                        r.required("schemaName", out.schema_name);
                                                        r.required("name", out.name);
                                                        r.required("version", out.version);
                                                        r.required("payloadJson", out.payload_json);
                                                      });
}

json::Read<SaveSchemaDesignRequest> SaveSchemaDesignRequest::from_json(const Json& value) {
  return json::read_record<SaveSchemaDesignRequest>(value, "struct SaveSchemaDesignRequest", 5,
                                                    [&](json::RecordReader& r, SaveSchemaDesignRequest& out) {
                                                      r.required("id", out.id);
                                                      r.required("revision", out.revision);
                                                      r.required("name", out.name);
                                                      r.required("version", out.version);
                                                      r.required("payloadJson", out.payload_json);
                                                    });
}

json::Read<MarkSchemaDesignAppliedRequest> MarkSchemaDesignAppliedRequest::from_json(const Json& value) {
  return json::read_record<MarkSchemaDesignAppliedRequest>(
      value, "struct MarkSchemaDesignAppliedRequest", 5,
      [&](json::RecordReader& r, MarkSchemaDesignAppliedRequest& out) {
        r.required("id", out.id);
        r.required("revision", out.revision);
        r.required("version", out.version);
        r.required("payloadJson", out.payload_json);
        r.required("appliedSql", out.applied_sql);
      });
}

json::Read<RunSchemaDesignRequest> RunSchemaDesignRequest::from_json(const Json& value) {
  return json::read_record<RunSchemaDesignRequest>(value, "struct RunSchemaDesignRequest", 6, read_run_keys);
}

json::Read<PostCommitStep> PostCommitStep::from_json(const Json& value) {
  return json::read_record<PostCommitStep>(value, "struct PostCommitStep", 3,
                                           [&](json::RecordReader& r, PostCommitStep& out) {
                                             r.required("statementIndex", out.statement_index);
                                             r.required("sql", out.sql);
                                             r.required("outsideTransaction", out.outside_transaction);
                                           });
}

json::Read<SaferSchemaDesignRequest> SaferSchemaDesignRequest::from_json(const Json& value) {
  constexpr std::string_view kExpecting = "struct SaferSchemaDesignRequest";
  auto own = json::read_record<SaferSchemaDesignRequest>(
      value, kExpecting, 4,
      [](json::RecordReader& r, SaferSchemaDesignRequest& out) {
        r.required("safer", out.safer);
        r.required("postCommit", out.post_commit);
        r.optional("resumePostCommit", out.resume_post_commit);
        r.required("runId", out.run_id);
      },
      /*positional=*/false);
  if (!own) return own;
  ONDREL_ASSIGN_OR_RETURN(
      auto run, json::read_record<RunSchemaDesignRequest>(value, kExpecting, 6, read_run_keys, /*positional=*/false));
  own->run = std::move(run);
  return own;
}

}  // namespace ondrel::schema_design
