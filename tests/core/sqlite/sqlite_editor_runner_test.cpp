// SQLite editor runs on real files: statements in order with their results, batches streamed
// under the page's acknowledgements, row limits and display limits, parameters, cancellation and
// the statement timeout stopping statements that never end, the notice left after a failure, a
// locked session, storage failures that discard the connection, and the job's own refusals.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/connections/sql_run_handle.hpp"
#include "core/runtime/runtime.hpp"
#include "core/runtime/task_helpers.hpp"
#include "core/sqlite/sqlite_editor_run.hpp"
#include "core/sqlite/sqlite_engine_connector.hpp"
#include "core/sqlite/sqlite_test_files.hpp"
#include "support/temp_folder.hpp"

namespace ondrel::sqlite {
namespace {

using connections::EditorSession;
using connections::RunState;
using connections::SqlRunHandle;
using result_values::SqlValueKind;
using runtime::testing::block_on;
using runtime::testing::eventually;
using runtime::testing::start_task;
using testing::file_bytes;
using testing::make_database;

// Collects batches; acknowledges each at once unless told to hold them.
class CollectingSink : public SqliteResultSink {
 public:
  CollectingSink(runtime::Runtime& rt, std::shared_ptr<SqlRunHandle> handle, bool acknowledge)
      : rt_(rt), handle_(std::move(handle)), acknowledge_(acknowledge) {}

  bool send(SqliteResultBatch batch) override {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    const auto sequence = batch.sequence;
    batches_.push_back(std::move(batch));
    if (on_batch_) on_batch_();
    if (acknowledge_) {
      auto handle = handle_;
      rt_.spawn([handle, sequence]() -> asio::awaitable<void> { co_await handle->acknowledge_batch(sequence); });
    }
    return true;
  }

  std::vector<SqliteResultBatch> batches() const {
    std::lock_guard lock(mutex_);
    return batches_;
  }
  std::size_t count() const {
    std::lock_guard lock(mutex_);
    return batches_.size();
  }
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  void on_batch(std::function<void()> call) { on_batch_ = std::move(call); }

 private:
  runtime::Runtime& rt_;
  std::shared_ptr<SqlRunHandle> handle_;
  bool acknowledge_;
  mutable std::mutex mutex_;
  std::vector<SqliteResultBatch> batches_;
  bool closed_ = false;
  std::function<void()> on_batch_;
};

using sql_parameters::BoundParameterValue;
using sql_parameters::SqlParameterReference;

// A placeholder at `start` of the statement, with the value the user gave it (none: unbound).
SqlParameterReference reference(std::string name, std::size_t start, std::optional<BoundParameterValue> bound) {
  auto made = sql_parameters::parameter_reference(name, start, start + name.size());
  if (name.rfind('?', 0) == 0) made.label = "?";
  made.bound = std::move(bound);
  return made;
}

SqliteRunStatement statement(std::string id, std::string sql, std::vector<SqlParameterReference> parameters = {}) {
  SqliteRunStatement s;
  s.statement_id = std::move(id);
  s.sql = std::move(sql);
  s.parameters = std::move(parameters);
  s.start_offset = 0;
  s.end_offset = s.sql.size();
  return s;
}

std::vector<std::string> statuses(const std::vector<SqliteStatementResult>& results) {
  std::vector<std::string> out;
  for (const auto& r : results) {
    out.push_back(r.status == SqliteStatementStatus::completed ? "completed"
                  : r.status == SqliteStatementStatus::failed  ? "failed"
                                                                : "skipped");
  }
  return out;
}

class SqliteEditorRun : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_.path() / "runs.db";
    make_database(path_,
                  "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 25) "
                  "INSERT INTO t SELECT i, 'row ' || i FROM n;");
    open_editor(false);
  }

  void open_editor(bool locked) {
    profiles::SavedProfile profile;
    profile.id = "p-1";
    profile.engine = "sqlite";
    profile.database = path_.string();
    profile.locked = locked;
    auto opened = block_on(rt_, [&]() { return connector_.open_editor_session(profile); });
    ASSERT_TRUE(opened.has_value()) << opened.error().message();
    session_.emplace(*opened);
  }

  std::shared_ptr<SqlRunHandle> new_handle(std::size_t permits = 3) {
    return std::make_shared<SqlRunHandle>(session_->session_id(), *session_, permits, RunState::running);
  }

  SqliteRunPlan plan_of(std::vector<SqliteRunStatement> statements) {
    SqliteRunPlan plan;
    plan.owner = {"p-1", session_->session_id()};
    plan.writes.assign(statements.size(), false);
    plan.inputs.statements = std::move(statements);
    plan.inputs.locked = session_->sqlite()->locked();
    return plan;
  }

  Expected<SqliteRunSuccess, EditorRunFailure> run(SqliteRunPlan plan, std::shared_ptr<SqlRunHandle> handle,
                                                   std::shared_ptr<SqliteResultSink> sink) {
    return block_on(rt_, [&]() { return run_sqlite_editor_plan(*session_, plan, handle, sink); });
  }

  // Runs with a sink that acknowledges every batch.
  Expected<SqliteRunSuccess, EditorRunFailure> run(std::vector<SqliteRunStatement> statements,
                                                   std::shared_ptr<CollectingSink>* sink_out = nullptr) {
    auto handle = new_handle();
    auto sink = std::make_shared<CollectingSink>(rt_, handle, true);
    if (sink_out != nullptr) *sink_out = sink;
    return run(plan_of(std::move(statements)), handle, sink);
  }

  std::optional<std::string> notice() const { return session_->sqlite()->transaction_record().message; }
  std::int64_t count_rows() {
    // Read-write: a read-only open cannot start on a log-mode file whose shared memory is gone. A
    // closing connection may still hold its lock for a moment.
    auto check = store::SqliteConnection::open(path_.string(), SQLITE_OPEN_READWRITE);
    sqlite3_busy_timeout(check->get(), 5000);
    return store::query_int(check->get(), "SELECT count(*) FROM t").value_or(-1);
  }

  test_support::TempFolder folder_;
  std::filesystem::path path_;
  runtime::Runtime rt_{runtime::RuntimeOptions{2, {}}};
  SqliteEngineConnector connector_;
  std::optional<EditorSession> session_;
};

TEST_F(SqliteEditorRun, AScriptReportsEachStatementAndStopsAtTheFirstFailure) {
  auto ran = run({statement("s1", "UPDATE t SET name = name || '!' WHERE id <= 3"), statement("s2", "SELECT id FROM t"),
                  statement("s3", "   -- nothing but a comment")});
  ASSERT_TRUE(ran.has_value()) << ran.error().message;
  ASSERT_EQ(ran->statements.size(), 3u);
  EXPECT_EQ(ran->statements[0].rows_affected, 3u);
  EXPECT_TRUE(ran->statements[0].result_sets.empty());
  EXPECT_EQ(ran->statements[1].rows_affected, 0u);
  EXPECT_EQ(ran->statements[1].columns, std::vector<std::string>{"id"});
  ASSERT_EQ(ran->statements[1].result_sets.size(), 1u);
  EXPECT_EQ(ran->statements[1].result_sets[0].result_set_id, "s2:result-1");
  EXPECT_EQ(ran->statements[1].result_sets[0].columns[0].database_type, "INTEGER");
  EXPECT_EQ(notice(), std::nullopt);
  // The editor is free by the time the run answers.
  EXPECT_TRUE(connections::EditorRunPermit::try_take(*session_).has_value());

  auto failed = run({statement("a", "INSERT INTO t(name) VALUES ('x')"), statement("b", "INSERT INTO t(name) VALUES (NULL)"),
                     statement("c", "DELETE FROM t")});
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message, "NOT NULL constraint failed: t.name");
  EXPECT_FALSE(failed.error().cancelled);
  EXPECT_EQ(statuses(failed.error().statements), (std::vector<std::string>{"completed", "failed", "skipped"}));
  EXPECT_EQ(failed.error().statements[1].message, "NOT NULL constraint failed: t.name");
  EXPECT_EQ(failed.error().statements[2].message, "Skipped after a previous statement failed.");
  EXPECT_EQ(count_rows(), 26);  // the first insert stays, the delete never ran
  EXPECT_EQ(notice(), std::nullopt);
}

TEST_F(SqliteEditorRun, APrepareErrorNamesItsPositionInTheStatement) {
  auto failed = run({statement("s1", "SELECT nope FROM t")});
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message, "no such column: nope");
  ASSERT_TRUE(failed.error().detail.has_value());
  EXPECT_EQ(failed.error().detail->position, 8u);
  EXPECT_EQ(failed.error().statements[0].detail->position, 8u);
}

TEST_F(SqliteEditorRun, BatchesWaitForAcknowledgementsAndCarryTheirOffsets) {
  auto handle = new_handle(3);
  handle->set_batch_size(5);
  auto sink = std::make_shared<CollectingSink>(rt_, handle, false);
  auto plan = plan_of({statement("s1", "SELECT id, name FROM t ORDER BY id")});
  auto done = start_task(rt_, [&, plan, handle, sink]() { return run_sqlite_editor_plan(*session_, plan, handle, sink); });

  // 25 rows in batches of 5: three go out, then the run waits for the page.
  ASSERT_TRUE(eventually([&] { return sink->count() == 3; }));
  EXPECT_EQ(done.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  EXPECT_EQ(sink->count(), 3u);
  for (std::uint64_t sequence = 1; sequence <= 3; ++sequence) {
    EXPECT_TRUE(block_on(rt_, [&]() { return handle->acknowledge_batch(sequence); })) << sequence;
  }
  const auto ran = done.get();
  // The last two stay pending until the page acknowledges them.
  for (std::uint64_t sequence = 4; sequence <= 5; ++sequence) {
    EXPECT_TRUE(block_on(rt_, [&]() { return handle->acknowledge_batch(sequence); })) << sequence;
  }
  ASSERT_TRUE(ran.has_value()) << ran.error().message;
  EXPECT_EQ(ran->last_sequence, 5u);
  const auto batches = sink->batches();
  ASSERT_EQ(batches.size(), 5u);
  for (std::size_t i = 0; i < batches.size(); ++i) {
    EXPECT_EQ(batches[i].sequence, i + 1);
    EXPECT_EQ(batches[i].row_offset, i * 5);
    EXPECT_EQ(batches[i].rows.size(), 5u);
    EXPECT_EQ(batches[i].columns.size(), 2u);
  }
  EXPECT_EQ(batches[4].rows[4][1], SqlValue::text("row 25"));
  EXPECT_EQ(batches[4].rows[4][0], SqlValue::number("25"));
}

TEST_F(SqliteEditorRun, EmptyResultsRowLimitsAndDisplayLimits) {
  std::shared_ptr<CollectingSink> sink;
  auto empty = run({statement("s1", "SELECT id FROM t WHERE id < 0")}, &sink);
  ASSERT_TRUE(empty.has_value());
  ASSERT_EQ(sink->count(), 1u);
  EXPECT_TRUE(sink->batches()[0].rows.empty());
  EXPECT_EQ(sink->batches()[0].columns[0].name, "id");

  auto handle = new_handle();
  sink = std::make_shared<CollectingSink>(rt_, handle, true);
  auto plan = plan_of({statement("s1", "SELECT id FROM t")});
  plan.inputs.row_limit = 10;
  auto limited = run(plan, handle, sink);
  ASSERT_TRUE(limited.has_value());
  EXPECT_TRUE(limited->row_limit_reached);
  ASSERT_EQ(sink->count(), 1u);
  EXPECT_EQ(sink->batches()[0].rows.size(), 10u);

  // A 300 KiB text, a blob shown as hex, and the cells a row budget replaces.
  const std::string wide = "SELECT replace(hex(zeroblob(153600)), '0', 'x'), x'00ff', 0.5, 1e300, "
                           "-9223372036854775808, hex(zeroblob(100000)) AS a, hex(zeroblob(100000)) AS b, "
                           "hex(zeroblob(100000)) AS c";
  for (const bool limits_off : {false, true}) {
    auto h = new_handle();
    auto s = std::make_shared<CollectingSink>(rt_, h, true);
    auto p = plan_of({statement("w", wide)});
    p.inputs.display_limits_off = limits_off;
    ASSERT_TRUE(run(p, h, s).has_value());
    const auto row = s->batches()[0].rows[0];
    if (limits_off) {
      EXPECT_EQ(row[0].kind(), SqlValueKind::text);
      EXPECT_EQ(row[0].text().size(), 307200u);
      EXPECT_EQ(row[7].kind(), SqlValueKind::text);
    } else {
      EXPECT_EQ(row[0], SqlValue::unavailable("Value exceeds the SQL display limit (256 KiB)."));
      EXPECT_EQ(row[5].kind(), SqlValueKind::text);
      EXPECT_EQ(row[6].kind(), SqlValueKind::text);
      EXPECT_EQ(row[7], SqlValue::unavailable("Row exceeds the SQL display budget."));
    }
    EXPECT_EQ(row[1], SqlValue::text("0x00ff"));
    EXPECT_EQ(row[2], SqlValue::number("0.5"));
    EXPECT_EQ(row[3], SqlValue::number("1e+300"));
    EXPECT_EQ(row[4], SqlValue::number("-9223372036854775808"));
  }
}

TEST_F(SqliteEditorRun, ParametersBindByNameAndPosition) {
  struct Case {
    const char* sql;
    std::vector<SqlParameterReference> references;
    const char* failure;  // null: runs
  };
  const std::vector<Case> cases = {
      {"SELECT ?", {}, "Unbound SQL parameters are not supported. Supply explicit values."},
      {"SELECT :a", {reference(":b", 7, std::string("x"))},
       "Parameter :a has no value. Ondrel fills in :name and ? parameters."},
      {"SELECT ?, ?", {reference("?1", 7, std::int64_t{1})},
       "Parameter ? has no value. Ondrel fills in :name and ? parameters."},
      {"SELECT :a", {reference(":a", 7, std::nullopt)},
       "Parameter :a has no value. Ondrel fills in :name and ? parameters."},
      {"SELECT :a, ?, :a, typeof(:n), typeof(:w), :z IS NULL",
       {reference(":a", 7, std::int64_t{7}), reference("?1", 11, std::string("first")),
        reference(":a", 14, std::int64_t{7}), reference(":n", 25, sql_parameters::DecimalText{"1.5"}),
        reference(":w", 37, sql_parameters::DecimalText{"1.5x"}), reference(":z", 42, sql_parameters::SqlNull{})},
       nullptr},
  };
  for (const auto& c : cases) {
    std::shared_ptr<CollectingSink> sink;
    auto ran = run({statement("p", c.sql, c.references)}, &sink);
    if (c.failure != nullptr) {
      ASSERT_FALSE(ran.has_value()) << c.sql;
      EXPECT_EQ(ran.error().message, c.failure) << c.sql;
      continue;
    }
    ASSERT_TRUE(ran.has_value()) << c.sql << ": " << ran.error().message;
    const auto row = sink->batches()[0].rows[0];
    EXPECT_EQ(row[0], SqlValue::number("7"));
    EXPECT_EQ(row[1], SqlValue::text("first"));
    EXPECT_EQ(row[2], SqlValue::number("7"));
    EXPECT_EQ(row[3], SqlValue::text("real"));
    EXPECT_EQ(row[4], SqlValue::text("text"));
    EXPECT_EQ(row[5], SqlValue::number("1"));
  }
}

TEST_F(SqliteEditorRun, CancellingAnEndlessQueryInsideATransactionRollsItBack) {
  auto handle = new_handle();
  handle->set_batch_size(1);
  auto sink = std::make_shared<CollectingSink>(rt_, handle, true);
  // The first row comes at once; the next is never found, so the statement runs until stopped.
  auto plan = plan_of({statement("b", "BEGIN"), statement("i", "INSERT INTO t(name) VALUES ('pending')"),
                       statement("loop", "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                                         "SELECT x FROM c WHERE x = 1 OR x < 0"),
                       statement("after", "SELECT 1")});
  std::atomic<bool> streaming{false};
  sink->on_batch([&] { streaming = true; });
  auto done = start_task(rt_, [&, plan, handle, sink]() { return run_sqlite_editor_plan(*session_, plan, handle, sink); });
  ASSERT_TRUE(eventually([&] { return streaming.load(); }));
  block_on(rt_, [&]() { return handle->request_cancel(); });
  const auto ran = done.get();
  ASSERT_FALSE(ran.has_value());
  EXPECT_EQ(ran.error().message, "Query cancelled; any open transaction was rolled back.");
  EXPECT_TRUE(ran.error().cancelled);
  EXPECT_EQ(statuses(ran.error().statements), (std::vector<std::string>{"completed", "completed"}));
  EXPECT_EQ(notice(), "Query cancelled. The open transaction was rolled back; previously committed changes remain committed.");
  EXPECT_EQ(count_rows(), 25);
  // The connection is back in autocommit and serves the next run.
  ASSERT_TRUE(run({statement("s", "SELECT 1")}).has_value());
  EXPECT_EQ(notice(), std::nullopt);
}

TEST_F(SqliteEditorRun, TheStatementTimeoutStopsAStatementWithoutCountingAsCancelled) {
  auto handle = new_handle();
  handle->set_statement_timeout(std::chrono::milliseconds(250));
  auto sink = std::make_shared<CollectingSink>(rt_, handle, true);
  auto ran = run(plan_of({statement("loop", "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                                            "SELECT count(*) FROM c")}),
                 handle, sink);
  ASSERT_FALSE(ran.has_value());
  EXPECT_EQ(ran.error().message, "The statement ran longer than the 0.25-second statement timeout and was stopped.");
  EXPECT_FALSE(ran.error().cancelled);
  EXPECT_EQ(statuses(ran.error().statements), std::vector<std::string>{"failed"});
}

TEST_F(SqliteEditorRun, FailuresInsideATransactionLeaveANotice) {
  ASSERT_TRUE(run({statement("b", "BEGIN")}).has_value());
  auto failed = run({statement("i", "INSERT INTO t(id, name) VALUES (1, 'dup')")});
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(notice(), "The statement failed. The transaction is still open; review it before Commit or Rollback.");
  auto rolled_back = run({statement("i", "INSERT OR ROLLBACK INTO t(id, name) VALUES (1, 'dup')")});
  ASSERT_FALSE(rolled_back.has_value());
  EXPECT_EQ(notice(), "SQLite rolled back the open transaction after the error.");
  // Outside a transaction, a failure that leaves one open says so too.
  auto opened = run({statement("b", "BEGIN"), statement("x", "SELECT nope")});
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(notice(), "The statement failed. The transaction is still open; review it before Commit or Rollback.");
  ASSERT_TRUE(run({statement("r", "ROLLBACK")}).has_value());
}

TEST_F(SqliteEditorRun, ALockedSessionReadsButWritesNothing) {
  open_editor(true);
  const auto before = file_bytes(path_);
  ASSERT_TRUE(run({statement("s", "SELECT count(*) FROM t")}).has_value());
  for (const char* sql : {"INSERT INTO t(name) VALUES ('x')", "BEGIN", "SAVEPOINT s", "CREATE TABLE u(x)",
                          "PRAGMA user_version = 3", "ATTACH 'other.db' AS o", "VACUUM INTO 'copy.db'"}) {
    auto refused = run({statement("w", sql)});
    ASSERT_FALSE(refused.has_value()) << sql;
    EXPECT_EQ(statuses(refused.error().statements), std::vector<std::string>{"failed"}) << sql;
  }
  // A plan that marks a statement as writing is refused before anything runs.
  auto handle = new_handle();
  auto plan = plan_of({statement("s", "SELECT 1")});
  plan.writes = {true};
  auto refused = run(plan, handle, std::make_shared<CollectingSink>(rt_, handle, true));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "Connection is locked.");
  EXPECT_TRUE(refused.error().statements.empty());
  EXPECT_EQ(file_bytes(path_), before);
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "copy.db"));
}

TEST_F(SqliteEditorRun, AStorageFailureDiscardsTheConnection) {
  // Damage the table's first page after the editor connected but before it read anything.
  {
    std::fstream file(path_, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(4096 + 8);
    const std::string junk(64, '\x7f');
    file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  auto failed = run({statement("s", "SELECT * FROM t")});
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message,
            "SQLite storage failed. The editor connection was discarded; verify any write outcome before reconnecting.");
  EXPECT_TRUE(failed.error().discard_connection);
  EXPECT_EQ(notice(), failed.error().message);
  auto next = run({statement("s", "SELECT 1")});
  ASSERT_FALSE(next.has_value());
  EXPECT_EQ(next.error().message, "Editor connection expired. Reconnect before running another query.");
  EXPECT_TRUE(next.error().statements.empty());
}

TEST_F(SqliteEditorRun, AClosedOutputFailsTheRunAndWithdrawsTheBatch) {
  auto handle = new_handle();
  auto sink = std::make_shared<CollectingSink>(rt_, handle, false);
  sink->close();
  auto failed = run(plan_of({statement("s", "SELECT 1")}), handle, sink);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message, "Query output could not reach the editor. Reconnect and verify any write outcome.");
  EXPECT_FALSE(block_on(rt_, [&]() { return handle->acknowledge_batch(1); }));
}

TEST_F(SqliteEditorRun, TheJobRefusesExpiredPlansAndCancelsWhileWaitingForTheConnection) {
  auto handle = new_handle();
  auto sink = std::make_shared<CollectingSink>(rt_, handle, true);
  auto plan = plan_of({statement("s", "SELECT 1")});
  plan.owner.session_id = "an-earlier-session";
  auto expired = run(plan, handle, sink);
  ASSERT_FALSE(expired.has_value());
  EXPECT_EQ(expired.error().message, "Prepared query belongs to an expired connection.");

  // Another run holds the connection: a cancel ends this one without a worker.
  auto permit = connections::EditorRunPermit::try_take(*session_);
  ASSERT_TRUE(permit.has_value());
  auto waiting = new_handle();
  auto waiting_plan = plan_of({statement("s", "SELECT 1")});
  auto done = start_task(rt_, [&, waiting_plan, waiting, sink]() {
    return run_sqlite_editor_plan(*session_, waiting_plan, waiting, sink);
  });
  EXPECT_EQ(done.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  block_on(rt_, [&]() { return waiting->request_cancel(); });
  const auto cancelled = done.get();
  ASSERT_FALSE(cancelled.has_value());
  EXPECT_TRUE(cancelled.error().cancelled);
  EXPECT_TRUE(cancelled.error().statements.empty());
  EXPECT_EQ(sink->count(), 0u);
}

TEST_F(SqliteEditorRun, AWorkerThatDiesRetiresTheConnectionWithAnUncertainOutcome) {
  class FaultySink : public SqliteResultSink {
   public:
    bool send(SqliteResultBatch) override { throw std::runtime_error("the sink broke"); }
  };
  auto handle = new_handle();
  auto failed = run(plan_of({statement("b", "BEGIN"), statement("i", "INSERT INTO t(name) VALUES ('x')"),
                             statement("s", "SELECT 1")}),
                    handle, std::make_shared<FaultySink>());
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message, "SQLite worker failed. Reconnect and verify any write outcome.");
  EXPECT_TRUE(failed.error().statements.empty());
  const auto record = session_->sqlite()->transaction_record();
  EXPECT_EQ(record.resolution, connections::SqlTransactionResolution::uncertain);
  EXPECT_EQ(record.message, "SQLite worker failed. Reconnect and verify any write outcome.");
  // The open transaction went with the connection.
  EXPECT_EQ(count_rows(), 25);
  auto next = run({statement("s", "SELECT 1")});
  ASSERT_FALSE(next.has_value());
  EXPECT_EQ(next.error().message, "Editor connection expired. Reconnect before running another query.");
}

TEST_F(SqliteEditorRun, AConnectionRetiredOnARuntimeThreadIsStillClosed) {
  {
    auto db = store::SqliteConnection::open(path_.string(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(store::execute_batch(db->get(), "PRAGMA journal_mode=WAL").has_value());
  }
  open_editor(false);
  ASSERT_TRUE(run({statement("i", "INSERT INTO t(name) VALUES ('x')")}).has_value());
  const auto wal = std::filesystem::path(path_.string() + "-wal");
  ASSERT_TRUE(std::filesystem::exists(wal));
  block_on(rt_, [&]() -> asio::awaitable<void> {
    auto permit = co_await connections::EditorRunPermit::take(*session_);
    permit.retire();
  });
  // The last connection's close checkpoints and removes the log.
  EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(wal); }));
  EXPECT_EQ(count_rows(), 26);
}

}  // namespace
}  // namespace ondrel::sqlite
