// Request records as the page sends them: objects read by key with unknown keys skipped, arrays
// read by position, enumerations by their exact words, and the reader's messages for what fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lock_forecast/lock_forecast_requests.hpp"
#include "core/schema_brief/brief_orphan_candidate.hpp"
#include "core/schema_design/schema_design_checks.hpp"
#include "core/schema_design/schema_design_requests.hpp"
#include "core/sql_plans/sql_plan_records.hpp"

namespace ondrel {
namespace {

template <class T>
std::string failure_of(const Json& value) {
  auto read = json::read_as<T>(value);
  return read ? std::string("(read)") : read.error().message;
}

template <class T>
T read_ok(const Json& value) {
  auto read = json::read_as<T>(value);
  EXPECT_TRUE(read) << value.dump() << ": " << (read ? "" : read.error().message);
  return read ? std::move(*read) : T{};
}

using lock_forecast::ForecastLocksLiveRequest;
using lock_forecast::ForecastLocksRequest;
using lock_forecast::LockMode;
using sql_plans::SqlExecutionScope;

TEST(ForecastLocksRequestRecord, OnlyProfileAndTransactionFlagAreRequired) {
  const auto minimal = read_ok<ForecastLocksRequest>(Json{{"profileId", "p1"}, {"inTransaction", false}, {"extra", 1}});
  EXPECT_EQ(minimal.profile_id, "p1");
  EXPECT_TRUE(minimal.statements.empty());
  EXPECT_FALSE(minimal.script);
  EXPECT_TRUE(minimal.safer.empty());
  EXPECT_FALSE(minimal.default_schema);
  EXPECT_FALSE(minimal.editor_id);

  const auto full = read_ok<ForecastLocksRequest>(Json::parse(R"({
      "profileId": "p1", "statements": ["ALTER TABLE t ADD c int"],
      "script": {"sql": "select 1; select 2", "scope": "currentStatement", "cursorOffset": 12},
      "inTransaction": true, "safer": [0, 4294967295], "defaultSchema": "app", "editorId": "e1"})"));
  EXPECT_EQ(full.statements, std::vector<std::string>{"ALTER TABLE t ADD c int"});
  ASSERT_TRUE(full.script);
  EXPECT_EQ(full.script->scope, SqlExecutionScope::CurrentStatement);
  EXPECT_EQ(full.script->cursor_offset, 12u);
  EXPECT_EQ(full.safer, (std::vector<std::uint32_t>{0, 4294967295u}));
  EXPECT_EQ(full.default_schema, "app");

  // The array form takes the values in declared order; a short one keeps the defaults.
  const auto positional = read_ok<ForecastLocksRequest>(Json::parse(R"(["p2", ["drop table t"], null, true])"));
  EXPECT_EQ(positional.profile_id, "p2");
  EXPECT_TRUE(positional.in_transaction);
  EXPECT_TRUE(positional.safer.empty());
}

TEST(ForecastLocksRequestRecord, ReaderMessages) {
  struct Case {
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {R"({"inTransaction": true})", "missing field `profileId`"},
      {R"({"profileId": "p"})", "missing field `inTransaction`"},
      {R"({"profileId": "p", "inTransaction": "true"})", R"(invalid type: string "true", expected a boolean)"},
      {R"({"profileId": "p", "inTransaction": null})", "invalid type: null, expected a boolean"},
      {R"({"profileId": "p", "inTransaction": true, "statements": null})", "invalid type: null, expected a sequence"},
      {R"({"profileId": "p", "inTransaction": true, "safer": [-1]})", "invalid value: integer `-1`, expected u32"},
      {R"({"profileId": "p", "inTransaction": true, "safer": [1.5]})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"profileId": "p", "inTransaction": true, "safer": [4294967296]})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"profileId": "p", "inTransaction": true, "script": {"sql": "x", "scope": "statement"}})",
       "unknown variant `statement`, expected one of `selection`, `currentStatement`, `script`"},
      {R"({"profileId": "p", "inTransaction": true, "script": {"sql": "x", "scope": "Selection"}})",
       "unknown variant `Selection`, expected one of `selection`, `currentStatement`, `script`"},
      {R"({"profileId": "p", "inTransaction": true, "script": ["x", "script"]})",
       "invalid length 2, expected struct ForecastScript with 3 elements"},
      {R"({"profileId": "p", "inTransaction": true, "script": {"scope": "script"}})", "missing field `sql`"},
      {R"({"profileId": "p", "inTransaction": true, "script": {"sql": "x", "cursorOffset": -1, "scope": "script"}})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"profileId": "p", "inTransaction": true, "script": "select 1"})",
       R"(invalid type: string "select 1", expected struct ForecastScript)"},
      {R"(["p"])", "invalid length 1, expected struct ForecastLocksRequest with 7 elements"},
      {R"(["p", [], null, true, [], null, null, 8])", "invalid length 8, expected fewer elements in array"},
      {R"("p")", R"(invalid type: string "p", expected struct ForecastLocksRequest)"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure_of<ForecastLocksRequest>(Json::parse(c.json)), c.message) << c.json;
}

TEST(ForecastScriptRecord, ObjectWithoutCursorIsAcceptedArrayNeedsAllThree) {
  const auto object = read_ok<lock_forecast::ForecastScript>(Json{{"sql", "x"}, {"scope", "selection"}});
  EXPECT_FALSE(object.cursor_offset);
  const auto array = read_ok<lock_forecast::ForecastScript>(Json::parse(R"(["x", "script", null])"));
  EXPECT_EQ(array.scope, SqlExecutionScope::Script);
  EXPECT_FALSE(array.cursor_offset);
}

TEST(ForecastLocksLiveRequestRecord, RelationsWithLockModes) {
  const auto request = read_ok<ForecastLocksLiveRequest>(Json::parse(R"({
      "profileId": "p", "relations": [{"oid": 16384, "mode": "accessExclusive"}, [16390, "rowShare"],
                                      {"mode": {"shareUpdateExclusive": null}, "oid": 1}]})"));
  ASSERT_EQ(request.relations.size(), 3u);
  EXPECT_EQ(request.relations[0].oid, 16384u);
  EXPECT_EQ(request.relations[0].mode, LockMode::access_exclusive);
  EXPECT_EQ(request.relations[1].mode, LockMode::row_share);
  EXPECT_EQ(request.relations[2].mode, LockMode::share_update_exclusive);
  EXPECT_FALSE(request.editor_id);

  EXPECT_EQ(failure_of<ForecastLocksLiveRequest>(Json::parse(R"({"profileId": "p", "relations": [{"oid": 1, "mode": "AccessShare"}]})")),
            "unknown variant `AccessShare`, expected one of `accessShare`, `rowShare`, `rowExclusive`, "
            "`shareUpdateExclusive`, `share`, `shareRowExclusive`, `exclusive`, `accessExclusive`");
  EXPECT_EQ(failure_of<ForecastLocksLiveRequest>(Json::parse(R"({"profileId": "p", "relations": [{"oid": 1, "mode": 3}]})")),
            "invalid type: integer `3`, expected string or map");
  EXPECT_EQ(failure_of<ForecastLocksLiveRequest>(Json::parse(R"({"profileId": "p"})")), "missing field `relations`");
}

TEST(EnumerationWords, StringOrOneKeyMap) {
  using json::read_as;
  EXPECT_EQ(read_ok<SqlExecutionScope>(Json("currentStatement")), SqlExecutionScope::CurrentStatement);
  EXPECT_EQ(read_ok<SqlExecutionScope>(Json::parse(R"({"script": null})")), SqlExecutionScope::Script);
  EXPECT_EQ(read_ok<SqlExecutionScope>(Json::parse(R"({"script": {}})")), SqlExecutionScope::Script);
  EXPECT_EQ(failure_of<SqlExecutionScope>(Json::parse(R"({"script": null, "selection": null})")),
            "invalid value: map, expected map with a single key");
  EXPECT_EQ(failure_of<SqlExecutionScope>(Json::parse(R"({"script": 1})")), "invalid type: integer `1`, expected unit variant");
  EXPECT_EQ(failure_of<SqlExecutionScope>(Json::parse(R"({"whole": null})")),
            "unknown variant `whole`, expected one of `selection`, `currentStatement`, `script`");
  EXPECT_EQ(failure_of<SqlExecutionScope>(Json::parse("[]")), "invalid type: sequence, expected string or map");
  EXPECT_EQ(json::enum_word(SqlExecutionScope::CurrentStatement), "currentStatement");
}

TEST(PrepareSqlRequestRecord, ObjectAndDeclaredOrder) {
  const auto object = read_ok<sql_plans::PrepareSqlRequest>(Json::parse(
      R"({"profileId": "p", "sql": "select 1", "editorId": "e", "scope": "script", "statementTimeoutMs": 5000, "unknown": [1]})"));
  EXPECT_EQ(object.editor_id, "e");
  EXPECT_EQ(object.statement_timeout_ms, 5000u);
  EXPECT_FALSE(object.cursor_offset);
  const auto array = read_ok<sql_plans::PrepareSqlRequest>(
      Json::parse(R"(["e", "p", "select 1", "currentStatement", 3, "public", null, 250])"));
  EXPECT_EQ(array.profile_id, "p");
  EXPECT_EQ(array.scope, SqlExecutionScope::CurrentStatement);
  EXPECT_EQ(array.cursor_offset, 3u);
  EXPECT_EQ(array.default_schema, "public");
  EXPECT_EQ(array.ddl_lock_timeout_ms, 250u);
  EXPECT_EQ(failure_of<sql_plans::PrepareSqlRequest>(Json::parse(R"({"profileId": "p", "sql": "x", "editorId": "e"})")),
            "missing field `scope`");
}

TEST(SchemaDesignRequests, CreateSaveMarkApplied) {
  using namespace schema_design;
  const auto create = read_ok<CreateSchemaDesignRequest>(
      Json::parse(R"(["d1", "w1", "p1", "app", "public", "Orders", 4294967295, "{}"])"));
  EXPECT_EQ(create.schema_name, "public");
  EXPECT_EQ(create.version, 4294967295u);
  EXPECT_EQ(failure_of<CreateSchemaDesignRequest>(Json::parse(
                R"({"id": "d", "workspaceId": "w", "profileId": "p", "databaseName": "", "schemaName": "", "name": "", "version": 1.0, "payloadJson": ""})")),
            "invalid type: floating point `1.0`, expected u32");
  EXPECT_EQ(failure_of<CreateSchemaDesignRequest>(Json::parse(R"({"id": "d", "workspaceId": null})")),
            "invalid type: null, expected a string");

  const auto save = read_ok<SaveSchemaDesignRequest>(
      Json{{"payloadJson", "{}"}, {"version", 2}, {"name", "n"}, {"revision", 7}, {"id", "d1"}});
  EXPECT_EQ(save.revision, 7u);
  const auto applied = read_ok<MarkSchemaDesignAppliedRequest>(Json::parse(R"(["d1", 3, 2, "{}", "ALTER TABLE t ADD c int;"])"));
  EXPECT_EQ(applied.applied_sql, "ALTER TABLE t ADD c int;");
  EXPECT_EQ(failure_of<MarkSchemaDesignAppliedRequest>(Json::parse(R"(["d1", 3, 2, "{}"])")),
            "invalid length 4, expected struct MarkSchemaDesignAppliedRequest with 5 elements");
}

Json safer_request() {
  return Json::parse(R"json({
      "profileId": "p", "sessionGeneration": "g", "mode": "apply", "statements": ["a", "b"],
      "lockTimeoutMs": 1000, "statementTimeoutMs": 60000,
      "safer": [1], "postCommit": [{"statementIndex": 1, "sql": "VALIDATE", "outsideTransaction": false},
                                   [0, "CREATE INDEX CONCURRENTLY i ON t (c)", true]],
      "runId": "r1", "notAKey": true})json");
}

TEST(SchemaDesignRequests, SaferRunCarriesTheRunKeysAtItsTopLevel) {
  using namespace schema_design;
  const auto safer = read_ok<SaferSchemaDesignRequest>(safer_request());
  EXPECT_EQ(safer.run.mode, SchemaDesignRunMode::apply);
  EXPECT_EQ(safer.run.statements, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(safer.run.statement_timeout_ms, 60000u);
  EXPECT_EQ(safer.safer, std::vector<std::uint32_t>{1});
  ASSERT_EQ(safer.post_commit.size(), 2u);
  EXPECT_TRUE(safer.post_commit[1].outside_transaction);
  EXPECT_FALSE(safer.resume_post_commit);
  EXPECT_EQ(safer.run_id, "r1");

  struct Case {
    const char* name;
    std::function<void(Json&)> damage;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"array form", [](Json& j) { j = Json::array({"p"}); }, "invalid type: sequence, expected struct SaferSchemaDesignRequest"},
      {"own keys are checked first", [](Json& j) { j.erase("runId"); j.erase("profileId"); }, "missing field `runId`"},
      {"then the run keys", [](Json& j) { j.erase("lockTimeoutMs"); }, "missing field `lockTimeoutMs`"},
      {"mode outside the two", [](Json& j) { j["mode"] = "Apply"; }, "unknown variant `Apply`, expected `dryRun` or `apply`"},
      {"mode as a one-key map", [](Json& j) { j["mode"] = Json{{"dryRun", nullptr}}; }, "(read)"},
      {"post-commit step as a string", [](Json& j) { j["postCommit"] = Json::array({"x"}); },
       R"(invalid type: string "x", expected struct PostCommitStep)"},
      {"outsideTransaction null", [](Json& j) { j["postCommit"][0]["outsideTransaction"] = nullptr; },
       "invalid type: null, expected a boolean"},
      {"resume position", [](Json& j) { j["resumePostCommit"] = 1; }, "(read)"},
  };
  for (const auto& c : cases) {
    Json request = safer_request();
    c.damage(request);
    EXPECT_EQ(failure_of<SaferSchemaDesignRequest>(request), c.message) << c.name;
  }
}

TEST(SchemaDesignChecks, TaggedByKind) {
  using namespace schema_design;
  const auto request = read_ok<SchemaDesignCheckRequest>(Json::parse(R"({"profileId": "p", "sessionGeneration": "g", "checks": [
      {"kind": "rowCount", "id": "1", "schemaName": "s", "tableName": "t"},
      {"kind": "nullCount", "id": "2", "schemaName": "s", "tableName": "t", "columnName": "c"},
      {"kind": "duplicates", "id": "3", "schemaName": "s", "tableName": "t", "columnNames": ["a", "b"]},
      {"kind": "orphans", "id": "4", "schemaName": "s", "tableName": "t", "columnNames": ["a"],
       "targetSchemaName": "s", "targetTableName": "u", "targetColumnNames": ["id"]},
      {"kind": "dependents", "id": "5", "schemaName": "s", "tableName": "t"},
      {"kind": "dependents", "id": "6", "schemaName": "s", "tableName": "t", "columnName": null}]})"));
  ASSERT_EQ(request.checks.size(), 6u);
  EXPECT_EQ(request.checks[1].column_name, "c");
  EXPECT_EQ(request.checks[2].column_names, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(request.checks[3].target_column_names, std::vector<std::string>{"id"});
  EXPECT_EQ(request.checks[4].kind, SchemaDesignCheckKind::dependents);
  EXPECT_FALSE(request.checks[5].column_name);

  struct Case {
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {R"({"id": "1", "schemaName": "s", "tableName": "t"})", "missing field `kind`"},
      {R"({"kind": "rows", "id": "1", "schemaName": "s", "tableName": "t"})",
       "unknown variant `rows`, expected one of `rowCount`, `nullCount`, `nonNullCount`, `duplicates`, `orphans`, `dependents`"},
      {R"({"kind": "nullCount", "id": "1", "schemaName": "s", "tableName": "t"})", "missing field `columnName`"},
      {R"({"kind": "orphans", "id": "1", "schemaName": "s", "tableName": "t", "columnNames": []})", "missing field `targetSchemaName`"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure_of<SchemaDesignCheck>(Json::parse(c.json)), c.message) << c.json;
  EXPECT_EQ(failure_of<SchemaDesignCheckRequest>(Json::parse(R"(["p", "g"])")),
            "invalid length 2, expected struct SchemaDesignCheckRequest with 3 elements");
}

TEST(BriefOrphanCandidateRecord, SixTextsByKeyOrPosition) {
  const auto object = read_ok<schema_brief::BriefOrphanCandidate>(
      Json{{"sourceSchema", "a"}, {"sourceTable", "orders"}, {"sourceColumn", "customer_id"}, {"targetSchema", "a"},
           {"targetTable", "customers"}, {"targetColumn", "id"}, {"confidence", 0.9}});
  EXPECT_EQ(object.target_table, "customers");
  const auto array = read_ok<schema_brief::BriefOrphanCandidate>(Json::array({"a", "b", "c", "d", "e", "f"}));
  EXPECT_EQ(array.target_column, "f");
  EXPECT_EQ(failure_of<schema_brief::BriefOrphanCandidate>(Json::array({"a", "b", "c", "d", "e"})),
            "invalid length 5, expected struct BriefOrphanCandidate with 6 elements");
}

}  // namespace
}  // namespace ondrel
