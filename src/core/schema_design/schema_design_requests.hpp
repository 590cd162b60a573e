#pragma once
// What the page sends to store, save, run and check schema designs.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/json_reader.hpp"

namespace ondrel::schema_design {

enum class SchemaDesignRunMode : std::uint8_t { dry_run, apply };

// "create_schema_design": a new draft design. Every key is required; also read as an array.
struct CreateSchemaDesignRequest {
  std::string id;
  std::string workspace_id;
  std::string profile_id;
  std::string database_name;
  std::string schema_name;
  std::string name;
  std::uint32_t version = 0;
  std::string payload_json;  // the design document as text, stored as given

  static json::Read<CreateSchemaDesignRequest> from_json(const Json& value);
};

// "save_schema_design": a new revision of a stored design.
struct SaveSchemaDesignRequest {
  std::string id;
  std::uint32_t revision = 0;
  std::string name;
  std::uint32_t version = 0;
  std::string payload_json;

  static json::Read<SaveSchemaDesignRequest> from_json(const Json& value);
};

// "mark_schema_design_applied": the revision that was applied, with the SQL that applied it.
struct MarkSchemaDesignAppliedRequest {
  std::string id;
  std::uint32_t revision = 0;
  std::uint32_t version = 0;
  std::string payload_json;
  std::string applied_sql;

  static json::Read<MarkSchemaDesignAppliedRequest> from_json(const Json& value);
};

// "run_schema_design": the design's statements on a live session, rehearsed or applied.
struct RunSchemaDesignRequest {
  std::string profile_id;
  std::string session_generation;  // the session the page reviewed the design against
  SchemaDesignRunMode mode = SchemaDesignRunMode::dry_run;
  std::vector<std::string> statements;
  std::uint32_t lock_timeout_ms = 0;
  std::uint32_t statement_timeout_ms = 0;

  static json::Read<RunSchemaDesignRequest> from_json(const Json& value);
};

// A step that runs after the schema change is committed.
struct PostCommitStep {
  std::uint32_t statement_index = 0;
  std::string sql;
  bool outside_transaction = false;

  static json::Read<PostCommitStep> from_json(const Json& value);
};

// "run_schema_design_safer": the run keys at the request's own top level, beside four of its own.
// Read only as an object. Its own keys are checked before the run keys.
struct SaferSchemaDesignRequest {
  RunSchemaDesignRequest run;
  std::vector<std::uint32_t> safer;  // positions in statements that run as separate safer steps
  std::vector<PostCommitStep> post_commit;
  std::optional<std::uint32_t> resume_post_commit;
  std::string run_id;

  static json::Read<SaferSchemaDesignRequest> from_json(const Json& value);
};

}  // namespace ondrel::schema_design

template <>
struct ondrel::json::EnumWords<ondrel::schema_design::SchemaDesignRunMode> {
  static constexpr std::array<std::string_view, 2> words{"dryRun", "apply"};
};
