#include "core/schema_design/schema_design_requests.hpp"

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
  auto reader = json::RecordReader::open(value, "struct CreateSchemaDesignRequest", 8);
  if (!reader) return Unexpected(std::move(reader).error());
  CreateSchemaDesignRequest out;
  reader->required("id", out.id);
  reader->required("workspaceId", out.workspace_id);
  reader->required("profileId", out.profile_id);
  reader->required("databaseName", out.database_name);
  reader->required("schemaName", out.schema_name);
  reader->required("name", out.name);
  reader->required("version", out.version);
  reader->required("payloadJson", out.payload_json);
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  return out;
}

json::Read<SaveSchemaDesignRequest> SaveSchemaDesignRequest::from_json(const Json& value) {
  auto reader = json::RecordReader::open(value, "struct SaveSchemaDesignRequest", 5);
  if (!reader) return Unexpected(std::move(reader).error());
  SaveSchemaDesignRequest out;
  reader->required("id", out.id);
  reader->required("revision", out.revision);
  reader->required("name", out.name);
  reader->required("version", out.version);
  reader->required("payloadJson", out.payload_json);
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  return out;
}

json::Read<MarkSchemaDesignAppliedRequest> MarkSchemaDesignAppliedRequest::from_json(const Json& value) {
  auto reader = json::RecordReader::open(value, "struct MarkSchemaDesignAppliedRequest", 5);
  if (!reader) return Unexpected(std::move(reader).error());
  MarkSchemaDesignAppliedRequest out;
  reader->required("id", out.id);
  reader->required("revision", out.revision);
  reader->required("version", out.version);
  reader->required("payloadJson", out.payload_json);
  reader->required("appliedSql", out.applied_sql);
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  return out;
}

json::Read<RunSchemaDesignRequest> RunSchemaDesignRequest::from_json(const Json& value) {
  auto reader = json::RecordReader::open(value, "struct RunSchemaDesignRequest", 6);
  if (!reader) return Unexpected(std::move(reader).error());
  RunSchemaDesignRequest out;
  read_run_keys(*reader, out);
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  return out;
}

json::Read<PostCommitStep> PostCommitStep::from_json(const Json& value) {
  auto reader = json::RecordReader::open(value, "struct PostCommitStep", 3);
  if (!reader) return Unexpected(std::move(reader).error());
  PostCommitStep out;
  reader->required("statementIndex", out.statement_index);
  reader->required("sql", out.sql);
  reader->required("outsideTransaction", out.outside_transaction);
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  return out;
}

json::Read<SaferSchemaDesignRequest> SaferSchemaDesignRequest::from_json(const Json& value) {
  constexpr std::string_view kExpecting = "struct SaferSchemaDesignRequest";
  SaferSchemaDesignRequest out;
  auto own = json::RecordReader::open(value, kExpecting, 4, /*positional=*/false);
  if (!own) return Unexpected(std::move(own).error());
  own->required("safer", out.safer);
  own->required("postCommit", out.post_commit);
  own->optional("resumePostCommit", out.resume_post_commit);
  own->required("runId", out.run_id);
  if (auto done = own->finish(); !done) return Unexpected(std::move(done).error());
  auto run = json::RecordReader::open(value, kExpecting, 6, /*positional=*/false);
  if (!run) return Unexpected(std::move(run).error());
  read_run_keys(*run, out.run);
  if (auto done = run->finish(); !done) return Unexpected(std::move(done).error());
  return out;
}

}  // namespace ondrel::schema_design
