// The guard that runs before an editor's connection is closed or replaced, and the quit
// preparation that applies it to every editor: refusals with their exact texts, and nothing
// closed when it refuses.

#include "manager_test_support.hpp"

namespace ondrel::connections::testing {
namespace {

constexpr const char* kBusy =
    "A SQLite editor is still running. Finish or cancel its query before closing the editor or changing the connection.";
constexpr const char* kOpenTransaction =
    "A SQL editor has an open or unconfirmed transaction. Commit or roll back in that editor before closing it or "
    "changing the connection.";

class EditorGuard : public ManagerTest {
 protected:
  Expected<void, AppError> check(const std::string& profile_id) {
    return run([this, profile_id]() { return manager->check_profile_editors_closable(profile_id); });
  }
  EditorSession editor(const profiles::SavedProfile& profile, const std::string& editor_id) {
    auto session = acquire(profile, editor_id);
    EXPECT_TRUE(session.has_value());
    return *session;
  }
};

TEST_F(EditorGuard, AProfileWithoutEditorsPasses) { EXPECT_TRUE(check("nobody").has_value()); }

TEST_F(EditorGuard, ARunningEditorIsBusyOnEveryEngine) {
  for (const char* engine : {"postgresql", "mysql", "sqlserver", "sqlite"}) {
    SCOPED_TRACE(engine);
    const auto profile = fake_profile(std::string("busy-") + engine, engine);
    auto session = editor(profile, "e1");
    auto running = EditorRunPermit::try_take(session);
    ASSERT_TRUE(running.has_value());
    auto refused = check(profile.id);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(code_and_message(refused.error()), std::make_pair(std::string("sql_transaction_invalid_state"), std::string(kBusy)));
    running.reset();
    EXPECT_TRUE(check(profile.id).has_value());
  }
}

TEST_F(EditorGuard, ARegisteredJobOnAnEditorIsBusy) {
  const auto profile = fake_profile("p1", "postgresql");
  auto session = editor(profile, "e1");
  auto handle = std::make_shared<SqlRunHandle>(session.session_id(), session, 3, RunState::created);
  run([&]() { return manager->register_sql_job("job", handle); });
  auto refused = check(profile.id);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), kBusy);
}

TEST_F(EditorGuard, AnOpenTransactionBlocksUntilItEnds) {
  struct Case {
    const char* engine;
    SqlTransactionStatus server;
    bool blocks;
  };
  const Case cases[] = {
      {"postgresql", SqlTransactionStatus::in_transaction, true},
      {"postgresql", SqlTransactionStatus::failed_transaction, true},
      {"postgresql", SqlTransactionStatus::idle, false},
      {"sqlserver", SqlTransactionStatus::in_transaction, true},
      {"sqlserver", SqlTransactionStatus::failed_transaction, true},
      {"sqlserver", SqlTransactionStatus::idle, false},
      {"sqlite", SqlTransactionStatus::in_transaction, true},
      {"sqlite", SqlTransactionStatus::idle, false},
      {"mysql", SqlTransactionStatus::in_transaction, true},
      {"mysql", SqlTransactionStatus::idle, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.engine) + " " + std::string(sql_transaction_status_name(c.server)));
    const auto profile = fake_profile("guard-" + std::to_string(n++), c.engine);
    auto session = editor(profile, "e1");
    auto backend = connector->backend(session.session_id());
    backend->server_status.store(c.server);
    // Something was sent, so the PostgreSQL status is read from the server; MySQL has reported it.
    if (auto* postgres = session.postgres()) postgres->revision().store(1);
    if (session.mysql()) backend->report_status();
    auto answer = check(profile.id);
    EXPECT_EQ(answer.has_value(), !c.blocks);
    if (!answer) {
      EXPECT_EQ(code_and_message(answer.error()),
                std::make_pair(std::string("sql_transaction_invalid_state"), std::string(kOpenTransaction)));
    }
    EXPECT_FALSE(backend->closed());
  }
}

TEST_F(EditorGuard, AnUncertainMySqlStatusIsRefreshedWithAProbe) {
  const auto profile = fake_profile("p1", "mysql");
  auto session = editor(profile, "e1");
  auto backend = connector->backend(session.session_id());
  // No status reported yet and the recorded state cannot tell: "DO 0" asks the server.
  session.mysql()->note_statement_verb(*EditorRunPermit::try_take(session)->mysql(), "UPDATE t SET a = 1");
  EXPECT_TRUE(check(profile.id).has_value());
  EXPECT_EQ(backend->statements(), std::vector<std::string>{"DO 0"});

  // A probe that loses the connection leaves it disconnected, which is closable.
  const auto other = fake_profile("p2", "mysql");
  auto lost = editor(other, "e1");
  auto lost_backend = connector->backend(lost.session_id());
  lost.mysql()->note_statement_verb(*EditorRunPermit::try_take(lost)->mysql(), "UPDATE t SET a = 1");
  lost_backend->script({Reply::timed_out});
  EXPECT_TRUE(check(other.id).has_value());
  EXPECT_TRUE(lost_backend->closed());
  EXPECT_TRUE(lost.is_closed());
}

TEST_F(EditorGuard, ADisconnectedOrDiscardedEditorDoesNotBlock) {
  const auto sqlserver = fake_profile("mssql", "sqlserver");
  auto session = editor(sqlserver, "e1");
  auto backend = connector->backend(session.session_id());
  backend->server_status.store(SqlTransactionStatus::in_transaction);
  ASSERT_FALSE(check(sqlserver.id).has_value());
  EditorRunPermit::try_take(session)->retire();
  EXPECT_TRUE(check(sqlserver.id).has_value());

  const auto sqlite = fake_profile("file", "sqlite");
  auto file_editor = editor(sqlite, "e1");
  connector->backend(file_editor.session_id())->server_status.store(SqlTransactionStatus::in_transaction);
  ASSERT_FALSE(check(sqlite.id).has_value());
  EditorRunPermit::try_take(file_editor)->retire();
  EXPECT_TRUE(check(sqlite.id).has_value());
}

TEST_F(EditorGuard, TheFirstRefusalEndsTheCheck) {
  const auto profile = fake_profile("p1", "sqlserver");
  auto first = editor(profile, "e1");
  auto second = editor(profile, "e2");
  connector->backend(first.session_id())->server_status.store(SqlTransactionStatus::in_transaction);
  connector->backend(second.session_id())->server_status.store(SqlTransactionStatus::in_transaction);
  ASSERT_FALSE(check(profile.id).has_value());
  // Editors are examined in key order; the second was never asked.
  EXPECT_EQ(connector->backend(first.session_id())->statements().size(), 1u);
  EXPECT_TRUE(connector->backend(second.session_id())->statements().empty());
}

TEST_F(EditorGuard, ActiveTransactionKeysComeFromTheTableAndTheJobs) {
  EXPECT_TRUE(run([this]() { return manager->active_transaction_keys(); }).empty());
  const auto profile = fake_profile("p1", "postgresql");
  auto session = editor(profile, "e1");
  run([&]() { return manager->record_transaction_status("e1", session.session_id(), SqlTransactionStatus::uncertain); });
  auto handle = std::make_shared<SqlRunHandle>(session.session_id(), session, 3, RunState::running);
  handle->set_transaction_key("e2", "g2");
  run([&]() { return manager->register_sql_job("job", handle); });
  auto keys = run([this]() { return manager->active_transaction_keys(); });
  EXPECT_EQ(keys, (std::set<TransactionKey>{{"e1", session.session_id()}, {"e2", "g2"}}));
}

TEST_F(EditorGuard, QuitPreparationRefusesRunningJobsAndOpenTransactions) {
  const auto profile = fake_profile("p1", "postgresql");
  auto session = editor(profile, "e1");
  auto handle = std::make_shared<SqlRunHandle>(session.session_id(), session, 3, RunState::running);
  run([&]() { return manager->register_sql_job("job", handle); });
  auto refused = run([this]() { return manager->shutdown_gate().prepare_quit(true); });
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(code_and_message(refused.error()),
            std::make_pair(std::string("sql_transaction_invalid_state"),
                           std::string("Finish or cancel running SQL queries before closing, restarting, or installing an update.")));
  run([&]() { return manager->remove_sql_job("job"); });

  connector->backend(session.session_id())->server_status.store(SqlTransactionStatus::in_transaction);
  session.postgres()->revision().store(1);
  refused = run([this]() { return manager->shutdown_gate().prepare_quit(true); });
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), kOpenTransaction);
  EXPECT_EQ(manager->shutdown_gate().state(), GateState::open);
  // SQL work goes on after a refused preparation.
  EXPECT_TRUE(run([this]() { return manager->shutdown_gate().begin_sql_work({"p1"}, false); }).has_value());

  connector->backend(session.session_id())->server_status.store(SqlTransactionStatus::idle);
  auto approved = run([this]() { return manager->shutdown_gate().prepare_quit(true); });
  ASSERT_TRUE(approved.has_value());
  EXPECT_EQ(manager->shutdown_gate().state(), GateState::closing);
}

}  // namespace
}  // namespace ondrel::connections::testing
