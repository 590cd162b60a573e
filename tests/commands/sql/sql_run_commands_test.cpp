// "start_sql_query", "ack_sql_query_batch" and "cancel_sql" end to end through the headless shell,
// over a real store and a connection manager whose engine is scripted: the plan's life, the flow
// control of the batch window, the order of the job's messages and its history row.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "../../core/connections/fake_engines.hpp"
#include "../../core/runtime/task_helpers.hpp"
#include "../support/store_command_fixture.hpp"
#include "core/connections/connection_manager.hpp"
#include "core/sql_jobs/sql_run_job.hpp"
#include "scripted_run_engine.hpp"

namespace ondrel::commands::testing {
namespace {

using connections::SqlPlan;
using sql_jobs::testing::ScriptedRunEngine;
using sql_plans::SqlPlanStatement;
using sql_text::StatementSafety;

constexpr const char* kProfile = "6b1f4c2e-8d3a-4f5b-9c7d-2e1f0a3b4c5d";
constexpr const char* kEditor = "editor-1";

SqlPlanStatement statement(std::string id, std::string sql, StatementSafety safety) {
  SqlPlanStatement out;
  out.statement_id = std::move(id);
  out.sql = std::move(sql);
  out.safety = safety;
  out.reason = "Read-only statement detected.";
  out.start_offset = 0;
  out.end_offset = out.sql.size();
  return out;
}

// Every event and channel message in the order it was sent, as (source, JSON).
class Heard {
 public:
  void add(std::string_view source, std::string_view json_text) {
    std::lock_guard lock(mutex_);
    items_.emplace_back(std::string(source), *json::parse(json_text));
  }
  std::vector<std::pair<std::string, Json>> items() const {
    std::lock_guard lock(mutex_);
    return items_;
  }
  std::size_t count(std::string_view source, std::string_view event = {}) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& [from, value] : items_) {
      if (from == source && (event.empty() || (value.is_object() && value.contains("event") && value["event"] == event))) ++n;
    }
    return n;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, Json>> items_;
};

class SqlRunCommands : public StoreCommands {
 protected:
  SqlRunCommands() {
    shell_.listen([this](std::string_view source, std::string_view text) { heard_.add(source, text); }, true);
    start_and_publish();
    sql_jobs::SqlRunEngines engines;
    engines.postgres = engine_;
    manager_ = std::make_shared<connections::ConnectionManager>(connections::testing::fake_connectors(connector_), engines);
    shell_.states().manage(manager_);
    add_profile(kProfile, false);
    session_id_ = acquire(kEditor);
  }
  ~SqlRunCommands() override { runtime_.shutdown(); }

  void add_profile(const std::string& id, bool locked) {
    exec("INSERT INTO connection_profiles (id, environment_id, custom_name, accent_color, engine, host, port, "
         "database_name, username, ssl_mode, connect_timeout_seconds, auto_connect, sort_order, locked) SELECT '" +
         id + "', id, 'Shop " + id + "', 'blue', 'postgresql', 'h', 5432, 'd', 'u', 'prefer', 5, 0, 1, " +
         (locked ? "1" : "0") + " FROM environments LIMIT 1");
  }

  std::string acquire(const std::string& editor) {
    auto profile = connections::testing::fake_profile(kProfile, "postgresql");
    auto session = runtime::testing::block_on(runtime_, [&]() {
      return manager_->acquire_editor_session(profile, editor, kProfile, true);
    });
    EXPECT_TRUE(session);
    return session ? session->session_id() : std::string();
  }

  std::string store_plan(std::vector<SqlPlanStatement> statements, std::string session_id = {},
                         std::string profile_id = kProfile) {
    const std::string plan_id = "plan-" + std::to_string(++plans_);
    SqlPlan plan;
    plan.profile_id = std::move(profile_id);
    plan.editor_id = kEditor;
    plan.session_id = session_id.empty() ? session_id_ : session_id;
    for (const auto& s : statements) plan.requires_confirmation = plan.requires_confirmation || s.safety == StatementSafety::HighRisk;
    plan.statements = std::move(statements);
    runtime::testing::block_on(runtime_, [&]() { return manager_->store_sql_plan(plan_id, plan); });
    return plan_id;
  }

  ShellAnswer start(const std::string& plan_id, bool approved = false, Json extra = Json::object()) {
    Json request = Json::object();
    request["planId"] = plan_id;
    request["approved"] = approved;
    for (auto& [key, value] : extra.items()) request[key] = value;
    Json payload = Json::object();
    payload["request"] = request;
    if (channel_) payload["channel"] = "__CHANNEL__:" + std::to_string(*channel_);
    return call("start_sql_query", payload);
  }

  void ack(const std::string& job_id, const std::string& generation, std::uint64_t sequence) {
    Json request = Json::object();
    request["jobId"] = job_id;
    request["generation"] = generation;
    request["sequence"] = sequence;
    Json payload = Json::object();
    payload["request"] = request;
    auto answer = call("ack_sql_query_batch", payload);
    ASSERT_TRUE(answer.resolved) << answer.value.dump();
    EXPECT_EQ(answer.value, Json(nullptr));
  }

  Json cancel(const std::string& job_id, const std::string& generation) {
    Json request = Json::object();
    request["jobId"] = job_id;
    request["generation"] = generation;
    Json payload = Json::object();
    payload["request"] = request;
    auto answer = call("cancel_sql", payload);
    EXPECT_TRUE(answer.resolved);
    return answer.value;
  }

  std::string channel_source() const { return "__CHANNEL__:" + std::to_string(*channel_); }

  bool job_registered(const std::string& job_id) {
    return runtime::testing::block_on(runtime_, [&]() { return manager_->find_sql_job(job_id); }) != nullptr;
  }

  std::shared_ptr<connections::testing::FakeConnector> connector_ = std::make_shared<connections::testing::FakeConnector>();
  std::shared_ptr<ScriptedRunEngine> engine_ = std::make_shared<ScriptedRunEngine>();
  std::shared_ptr<connections::ConnectionManager> manager_;
  std::string session_id_;
  std::optional<std::uint32_t> channel_;
  Heard heard_;
  int plans_ = 0;
};

TEST_F(SqlRunCommands, StartAnswersTheJobThenBatchesHistoryAndOneCompleteInOrder) {
  channel_ = shell_.open_channel();
  engine_->rows = 2600;
  const auto plan = store_plan({statement("s1", "  SELECT n FROM t  ", StatementSafety::ReadOnly)});

  auto started = start(plan, false, Json::parse(R"({"batchSize": 1000})"));
  ASSERT_TRUE(started.resolved) << started.value.dump();
  const Json answer = started.value;
  const std::string job_id = answer["jobId"].get<std::string>();
  EXPECT_EQ(answer.dump(), R"({"protocolVersion":2,"jobId":")" + job_id + R"(","generation":")" + session_id_ +
                               R"(","editorId":"editor-1","profileId":")" + kProfile + R"("})");

  // Three batches go out unacknowledged: 2,600 rows need all three, then the end follows.
  ASSERT_TRUE(eventually([&] { return heard_.count(channel_source(), "batch") == 3; }));
  for (std::uint64_t sequence = 1; sequence <= 3; ++sequence) ack(job_id, session_id_, sequence);
  ASSERT_TRUE(eventually([&] { return heard_.count(channel_source(), "complete") == 1; }));
  ASSERT_TRUE(eventually([&] { return !job_registered(job_id); }));

  const auto items = heard_.items();
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[0].first, "sql-history-changed");
  EXPECT_EQ(items[0].second.dump(), std::string(R"({"profileId":")") + kProfile + R"(","saved":true})");
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(items[i].second["event"], "batch");
    EXPECT_EQ(items[i].second["payload"]["sequence"], i);
    EXPECT_EQ(items[i].second["payload"]["rowOffset"], (i - 1) * 1000);
  }
  EXPECT_EQ(items[4].first, "sql-history-changed");
  EXPECT_EQ(items[5].second["event"], "complete");
  const Json& complete = items[5].second["payload"];
  EXPECT_EQ(complete["jobId"], job_id);
  EXPECT_EQ(complete["generation"], session_id_);
  EXPECT_EQ(complete["sequence"], 4);
  EXPECT_EQ(complete["statements"].size(), 1u);
  EXPECT_EQ(complete["rowLimitReached"], false);
  EXPECT_EQ(complete["protocolVersion"], 2);

  EXPECT_EQ(text("SELECT status || '|' || statement_count || '|' || sql_text || '|' || completed || '|' || "
                 "IFNULL(rows_affected, 'none') FROM query_run_history WHERE job_id = '" + job_id + "'"),
            "completed|1|SELECT n FROM t|1|none");
}

TEST_F(SqlRunCommands, AtMostThreeBatchesAreUnacknowledgedAndEachAckLetsOneMoreOut) {
  channel_ = shell_.open_channel();
  engine_->rows = 6 * 250;
  const auto plan = store_plan({statement("s1", "SELECT n FROM t", StatementSafety::ReadOnly)});
  auto started = start(plan, false, Json::parse(R"({"batchSize": 0})"));
  ASSERT_TRUE(started.resolved);
  const std::string job_id = started.value["jobId"].get<std::string>();

  ASSERT_TRUE(eventually([&] { return heard_.count(channel_source(), "batch") == 3; }));
  // Unknown, repeated and foreign acknowledgements return nothing.
  ack(job_id, "another-generation", 1);
  ack(job_id, session_id_, 99);
  ack(job_id, session_id_, 1);
  ASSERT_TRUE(eventually([&] { return heard_.count(channel_source(), "batch") == 4; }));
  ack(job_id, session_id_, 1);
  // The window holds: nothing more arrives while three stay unacknowledged. The cancel below
  // proves the executor was waiting at the window (it stops streaming there).
  EXPECT_EQ(heard_.count(channel_source(), "batch"), 4u);
  EXPECT_EQ(cancel(job_id, session_id_), Json::parse(R"({"running":true})"));
  ASSERT_TRUE(eventually([&] { return heard_.count(channel_source(), "cancelled") == 1; }));
  EXPECT_TRUE(engine_->stopped_streaming.load());
  EXPECT_EQ(heard_.count(channel_source(), "batch"), 4u);
  ASSERT_TRUE(eventually([&] { return !job_registered(job_id); }));
  EXPECT_EQ(cancel(job_id, session_id_), Json::parse(R"({"running":false})"));
}

TEST_F(SqlRunCommands, CancelDuringARunEndsItCancelledOnceWithTheHistoryRowFirst) {
  engine_->hold_until_cancelled = true;
  const auto plan = store_plan({statement("s1", "SELECT pg_sleep(60)", StatementSafety::ReadOnly)});
  auto started = start(plan);
  ASSERT_TRUE(started.resolved);
  const std::string job_id = started.value["jobId"].get<std::string>();
  ASSERT_TRUE(eventually([&] { return engine_->executions.load() == 1; }));

  EXPECT_EQ(cancel(job_id, "other-generation"), Json::parse(R"({"running":false})"));
  EXPECT_EQ(cancel(job_id, session_id_), Json::parse(R"({"running":true})"));
  ASSERT_TRUE(eventually([&] { return heard_.count("sql-query-cancelled") == 1; }));
  ASSERT_TRUE(eventually([&] { return !job_registered(job_id); }));

  const auto items = heard_.items();
  ASSERT_GE(items.size(), 2u);
  EXPECT_EQ(items[items.size() - 2].first, "sql-history-changed");
  EXPECT_EQ(items.back().first, "sql-query-cancelled");
  EXPECT_EQ(items.back().second["sequence"], 1);
  EXPECT_EQ(heard_.count("sql-query-complete") + heard_.count("sql-query-failed"), 0u);
  EXPECT_EQ(text("SELECT status FROM query_run_history WHERE job_id = '" + job_id + "'"), "cancelled");
}

TEST_F(SqlRunCommands, APlanLivesUntilItsFirstCheckAfterTheTakeAndIsUsedOnce) {
  auto error_of = [](const ShellAnswer& answer) {
    EXPECT_FALSE(answer.resolved);
    return answer.value["code"].get<std::string>() + ": " + answer.value["message"].get<std::string>();
  };
  const std::string expired = "sql_plan_expired: This SQL plan is no longer current. Prepare it again.";

  // Unknown plan.
  EXPECT_EQ(error_of(start("never-prepared")), expired);

  // A profile the store does not hold: the plan stays for a later start.
  {
    const std::string missing = "0d6c5b4a-3f2e-4d1c-8b7a-6f5e4d3c2b1a";
    const auto plan = store_plan({statement("s1", "SELECT 1", StatementSafety::ReadOnly)}, {}, missing);
    EXPECT_FALSE(start(plan).resolved);
    EXPECT_TRUE(runtime::testing::block_on(runtime_, [&]() { return manager_->find_sql_plan(plan); }).has_value());
  }

  // A parameter without a value is reported before the approval, and uses the plan up.
  {
    auto risky = statement("s1", "DELETE FROM t WHERE id = $1", StatementSafety::HighRisk);
    risky.parameters.push_back(sql_parameters::parameter_reference("$1", 25, 27));
    const auto plan = store_plan({risky});
    const auto first = error_of(start(plan, false));
    EXPECT_NE(first.find("sql_statement_invalid"), std::string::npos) << first;
    EXPECT_EQ(error_of(start(plan, true)), expired);
  }

  // A high-risk plan that was not approved is used up too.
  {
    const auto plan = store_plan({statement("s1", "DROP TABLE t", StatementSafety::HighRisk)});
    EXPECT_EQ(error_of(start(plan, false)), "sql_approval_required: Review and confirm this high-risk SQL before running it.");
    EXPECT_EQ(error_of(start(plan, true)), expired);
  }

  // A plan of an earlier connection of the editor.
  {
    const auto plan = store_plan({statement("s1", "SELECT 1", StatementSafety::ReadOnly)}, "an-earlier-session");
    EXPECT_EQ(error_of(start(plan)), expired);
  }

  // Started once, then gone.
  {
    const auto plan = store_plan({statement("s1", "SELECT 1", StatementSafety::ReadOnly)});
    ASSERT_TRUE(start(plan).resolved);
    EXPECT_EQ(error_of(start(plan)), expired);
  }
}

TEST_F(SqlRunCommands, ALockedProfileRunsReadOnlyPlansOnly) {
  exec(std::string("UPDATE connection_profiles SET locked = 1 WHERE id = '") + kProfile + "'");
  const auto update = store_plan({statement("s1", "UPDATE t SET a = 1 WHERE id = 2", StatementSafety::Mutation)});
  auto refused = start(update);
  ASSERT_FALSE(refused.resolved);
  EXPECT_EQ(refused.value["code"], "connection_locked");
  EXPECT_EQ(refused.value["message"], "This connection is locked and only read-only SQL can run.");

  const auto select = store_plan({statement("s1", "SELECT 1", StatementSafety::ReadOnly)});
  auto started = start(select);
  ASSERT_TRUE(started.resolved) << started.value.dump();
  ASSERT_TRUE(eventually([&] { return heard_.count("sql-query-complete") == 1; }));
}

TEST_F(SqlRunCommands, AFailedStatementSkipsTheRestAndTheHistoryCountsThem) {
  engine_->failing_statement = 1;
  const auto plan = store_plan({statement("s1", "INSERT INTO t VALUES (1)", StatementSafety::Mutation),
                                statement("s2", "INSERT INTO nowhere VALUES (1)", StatementSafety::Mutation),
                                statement("s3", "SELECT 1", StatementSafety::ReadOnly)});
  auto started = start(plan);
  ASSERT_TRUE(started.resolved);
  const std::string job_id = started.value["jobId"].get<std::string>();
  ASSERT_TRUE(eventually([&] { return heard_.count("sql-query-complete") == 1; }));
  ASSERT_TRUE(eventually([&] { return !job_registered(job_id); }));
  EXPECT_EQ(text("SELECT status || '|' || completed || '|' || failed || '|' || skipped || '|' || rows_affected || '|' "
                 "|| sql_text FROM query_run_history WHERE job_id = '" + job_id + "'"),
            "failed|1|1|1|2|INSERT INTO t VALUES (1);\nINSERT INTO nowhere VALUES (1);\nSELECT 1;");
}

TEST_F(SqlRunCommands, AHistoryThatCannotBeWrittenAnswersSavedFalseAndTheRunGoesOn) {
  exec("DROP TABLE query_run_history");
  const auto plan = store_plan({statement("s1", "SELECT 1", StatementSafety::ReadOnly)});
  auto started = start(plan);
  ASSERT_TRUE(started.resolved) << started.value.dump();
  ASSERT_TRUE(eventually([&] { return heard_.count("sql-query-complete") == 1; }));
  const auto items = heard_.items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].second["saved"], false);
  EXPECT_EQ(items[1].second["saved"], false);
}

TEST_F(SqlRunCommands, ABeginLeavesTheEditorRecordedInATransaction) {
  engine_->observed = connections::SqlTransactionStatus::in_transaction;
  const auto plan = store_plan({statement("s1", "BEGIN", StatementSafety::ReadOnly)});
  ASSERT_TRUE(start(plan).resolved);
  ASSERT_TRUE(eventually([&] { return heard_.count("sql-query-complete") == 1; }));
  EXPECT_EQ(engine_->observations.load(), 1);
  auto recorded = runtime::testing::block_on(runtime_, [&]() { return manager_->open_transaction_status(kEditor, session_id_); });
  EXPECT_EQ(recorded, connections::SqlTransactionStatus::in_transaction);

  // A plain SELECT inside the open transaction asks the server again; a commit closes it.
  engine_->observed = connections::SqlTransactionStatus::idle;
  ASSERT_TRUE(start(store_plan({statement("s1", "COMMIT", StatementSafety::ReadOnly)})).resolved);
  ASSERT_TRUE(eventually([&] { return heard_.count("sql-query-complete") == 2; }));
  recorded = runtime::testing::block_on(runtime_, [&]() { return manager_->open_transaction_status(kEditor, session_id_); });
  EXPECT_FALSE(recorded.has_value());
}

TEST_F(SqlRunCommands, APlainSelectOnAnIdleEditorDoesNotAskTheServer) {
  const auto plan = store_plan({statement("s1", "SELECT 1", StatementSafety::ReadOnly)});
  ASSERT_TRUE(start(plan).resolved);
  ASSERT_TRUE(eventually([&] { return heard_.count("sql-query-complete") == 1; }));
  EXPECT_EQ(engine_->observations.load(), 0);
}

}  // namespace
}  // namespace ondrel::commands::testing
