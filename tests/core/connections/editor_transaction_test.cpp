// Editor transactions on every engine over fake sessions: the outcome of each action as the
// snapshot reports it, the revision rule, the refusals with their texts, and the open-transaction
// table that follows the snapshots.

#include "manager_test_support.hpp"

namespace ondrel::connections::testing {
namespace {

constexpr const char* kInvalidState = "That transaction control is not valid for the current transaction state.";
constexpr const char* kTimedOut = "Transaction action timed out. Reconnect and verify its outcome before retrying.";
constexpr const char* kLostVerify = "The database connection was lost. Reconnect and verify any write outcome before retrying.";

using Action = SqlTransactionAction;
using Status = SqlTransactionStatus;
using Resolution = SqlTransactionResolution;

class EditorTransactions : public ManagerTest {
 protected:
  struct Editor {
    profiles::SavedProfile profile;
    EditorSession session;
    std::shared_ptr<FakeBackend> backend;
  };

  Editor open_editor(const std::string& engine, bool locked = false) {
    auto profile = fake_profile("profile-" + engine + (locked ? "-locked" : ""), engine, locked);
    auto session = acquire(profile, "e1");
    EXPECT_TRUE(session.has_value());
    auto backend = connector->backend(session->session_id());
    return Editor{profile, *session, backend};
  }

  SqlTransactionControlRequest request(const Editor& editor, Action action, std::uint64_t revision) {
    return SqlTransactionControlRequest{SqlTransactionIdentity{"e1", editor.profile.id, editor.session.session_id()},
                                        revision, action};
  }

  Expected<SqlTransactionSnapshot, AppError> control(const Editor& editor, Action action, std::uint64_t revision) {
    auto req = request(editor, action, revision);
    return run([this, &editor, req]() { return manager->control_editor_transaction(editor.profile, req); });
  }

  std::optional<Status> open_status(const Editor& editor) {
    return run([this, &editor]() { return manager->open_transaction_status("e1", editor.session.session_id()); });
  }
};

const char* const kEngines[] = {"postgresql", "mysql", "mariadb", "sqlserver", "sqlite"};

TEST_F(EditorTransactions, BeginThenCommitOnEveryEngine) {
  for (const char* engine : kEngines) {
    SCOPED_TRACE(engine);
    auto editor = open_editor(engine);
    auto begun = control(editor, Action::begin, 0);
    ASSERT_TRUE(begun.has_value()) << begun.error().message();
    EXPECT_EQ(begun->status, Status::in_transaction);
    EXPECT_EQ(begun->resolution, Resolution::confirmed);
    EXPECT_EQ(begun->revision, 1u);
    EXPECT_EQ(begun->identity, (SqlTransactionIdentity{"e1", editor.profile.id, editor.session.session_id()}));
    EXPECT_EQ(open_status(editor), Status::in_transaction);

    auto committed = control(editor, Action::commit, 1);
    ASSERT_TRUE(committed.has_value()) << committed.error().message();
    EXPECT_EQ(committed->status, Status::idle);
    EXPECT_EQ(committed->resolution, Resolution::confirmed);
    EXPECT_EQ(committed->revision, 2u);
    EXPECT_EQ(open_status(editor), std::nullopt);

    const bool sqlserver = std::string(engine) == "sqlserver";
    const bool sqlite = std::string(engine) == "sqlite";
    auto sent = editor.backend->statements();
    std::erase_if(sent, [](const std::string& sql) { return sql.starts_with("SELECT"); });
    EXPECT_EQ(sent, (std::vector<std::string>{sqlserver ? "BEGIN TRANSACTION" : "BEGIN",
                                              sqlserver ? "COMMIT TRANSACTION" : "COMMIT"}));
    if (sqlite) {
      EXPECT_EQ(begun->message, "Transaction started. Changes remain uncommitted until Commit.");
      EXPECT_EQ(committed->message, "Transaction committed.");
    } else {
      EXPECT_EQ(begun->message, std::nullopt);
    }
  }
}

TEST_F(EditorTransactions, TheSameActionSentTwiceFromOneSnapshotAppliesOnce) {
  for (const char* engine : kEngines) {
    SCOPED_TRACE(engine);
    auto editor = open_editor(engine);
    ASSERT_TRUE(control(editor, Action::begin, 0).has_value());
    auto repeated = control(editor, Action::begin, 0);
    ASSERT_FALSE(repeated.has_value());
    EXPECT_EQ(code_and_message(repeated.error()), std::make_pair(std::string("sql_transaction_invalid_state"), std::string(kInvalidState)));
    auto stale_rollback = control(editor, Action::rollback, 0);
    ASSERT_FALSE(stale_rollback.has_value());
    EXPECT_EQ(stale_rollback.error().code(), ErrorCode::sql_transaction_invalid_state);
    EXPECT_EQ(open_status(editor), Status::in_transaction);
  }
}

TEST_F(EditorTransactions, AFailedStatementIsReportedFailedAndOnlyRollbackIsAllowedAfter) {
  for (const char* engine : {"postgresql", "sqlserver"}) {
    SCOPED_TRACE(engine);
    auto editor = open_editor(engine);
    ASSERT_TRUE(control(editor, Action::begin, 0).has_value());
    // A statement of the user's fails inside the transaction and the server marks it aborted.
    editor.backend->server_status.store(Status::failed_transaction);
    if (editor.session.sqlserver()) editor.session.sqlserver()->set_tracked_status(Status::uncertain);
    auto commit = control(editor, Action::commit, 1);
    ASSERT_FALSE(commit.has_value());
    EXPECT_EQ(commit.error().message(), kInvalidState);
    auto rollback = control(editor, Action::rollback, 1);
    ASSERT_TRUE(rollback.has_value());
    EXPECT_EQ(rollback->status, Status::idle);
    EXPECT_EQ(rollback->resolution, Resolution::confirmed);
    EXPECT_EQ(open_status(editor), std::nullopt);
  }
}

TEST_F(EditorTransactions, ADatabaseErrorIsAFailedOutcomeWithTheServersText) {
  for (const char* engine : {"postgresql", "mysql", "sqlserver"}) {
    SCOPED_TRACE(engine);
    auto editor = open_editor(engine);
    editor.backend->script({Reply::database_error});
    auto begun = control(editor, Action::begin, 0);
    ASSERT_TRUE(begun.has_value());
    EXPECT_EQ(begun->resolution, Resolution::failed);
    EXPECT_EQ(begun->message, kFakeDatabaseError);
    EXPECT_EQ(begun->revision, 1u);
    EXPECT_EQ(begun->status, Status::idle);
    EXPECT_FALSE(editor.backend->closed());
  }
}

TEST_F(EditorTransactions, AnActionWhoseAnswerIsNeverSeenIsUncertainAndClosesTheConnection) {
  struct Case {
    const char* engine;
    Reply reply;
    const char* message;
  };
  const Case cases[] = {
      {"postgresql", Reply::timed_out, kTimedOut},
      {"postgresql", Reply::connection_error, kFakeConnectionError},
      {"mysql", Reply::timed_out, kTimedOut},
      {"mysql", Reply::connection_error, kLostVerify},
      {"sqlserver", Reply::connection_error, kLostVerify},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.engine) + " " + c.message);
    auto editor = open_editor(c.engine);
    ASSERT_TRUE(control(editor, Action::begin, 0).has_value());
    editor.backend->script({c.reply});
    auto committed = control(editor, Action::commit, 1);
    ASSERT_TRUE(committed.has_value());
    EXPECT_EQ(committed->resolution, Resolution::uncertain);
    EXPECT_EQ(committed->message, c.message);
    EXPECT_EQ(committed->revision, 2u);
    EXPECT_EQ(committed->status, Status::disconnected);
    EXPECT_TRUE(editor.backend->closed());
    EXPECT_TRUE(editor.session.is_closed());
    // Nothing can run on it any more; the page learns the loss on the next run.
    EXPECT_EQ(open_status(editor), std::nullopt);
    // Refresh the manager's view so the next case starts clean.
    refresh(editor.profile.id);
  }
}

TEST_F(EditorTransactions, SqlServerKeepsAClientThatResynchronisesAfterATimeOut) {
  for (bool resync : {true, false}) {
    SCOPED_TRACE(resync);
    auto editor = open_editor("sqlserver");
    ASSERT_TRUE(control(editor, Action::begin, 0).has_value());
    editor.backend->resync_succeeds.store(resync);
    editor.backend->script({Reply::timed_out});
    auto committed = control(editor, Action::commit, 1);
    ASSERT_TRUE(committed.has_value());
    EXPECT_EQ(committed->resolution, Resolution::uncertain);
    EXPECT_EQ(committed->message, kTimedOut);
    EXPECT_EQ(editor.backend->closed(), !resync);
    EXPECT_EQ(committed->status, resync ? Status::in_transaction : Status::disconnected);
    refresh(editor.profile.id);
  }
}

TEST_F(EditorTransactions, SqlServerRollbackFromUncertainWithNothingOpenEndsIdle) {
  auto editor = open_editor("sqlserver");
  editor.session.sqlserver()->set_tracked_status(Status::uncertain);
  // The server answers its counters only after the probe that reads them is scripted to fail.
  editor.backend->script({Reply::database_error});
  auto rollback = control(editor, Action::rollback, 0);
  ASSERT_TRUE(rollback.has_value()) << rollback.error().message();
  EXPECT_EQ(rollback->resolution, Resolution::confirmed);
  EXPECT_EQ(rollback->status, Status::idle);
  const auto sent = editor.backend->statements();
  EXPECT_NE(std::find(sent.begin(), sent.end(), "IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION"), sent.end());
}

TEST_F(EditorTransactions, ALockedProfileMayOnlyRollBack) {
  for (const char* engine : kEngines) {
    SCOPED_TRACE(engine);
    auto open = open_editor(engine);
    ASSERT_TRUE(control(open, Action::begin, 0).has_value());
    auto locked = open;
    locked.profile.locked = true;
    auto commit = control(locked, Action::commit, 1);
    ASSERT_FALSE(commit.has_value());
    EXPECT_EQ(code_and_message(commit.error()),
              std::make_pair(std::string("connection_locked"), std::string("This connection is locked and only read-only SQL can run.")));
    auto rollback = control(locked, Action::rollback, 1);
    ASSERT_TRUE(rollback.has_value());
    EXPECT_EQ(rollback->status, Status::idle);
  }
}

TEST_F(EditorTransactions, AReadOnlySessionRefusesBeginEvenWhenTheProfileIsNot) {
  for (const char* engine : {"mysql", "sqlserver", "sqlite"}) {
    SCOPED_TRACE(engine);
    auto editor = open_editor(engine, true);
    editor.profile.locked = false;
    auto begun = control(editor, Action::begin, 0);
    ASSERT_FALSE(begun.has_value());
    EXPECT_EQ(begun.error().code(), ErrorCode::connection_locked);
    EXPECT_TRUE(editor.backend->statements().empty() || editor.backend->statements().front().starts_with("SELECT"));
  }
}

TEST_F(EditorTransactions, ABusyEditorIsRefusedAtOnceAndKeepsItsRevision) {
  for (const char* engine : kEngines) {
    SCOPED_TRACE(engine);
    auto editor = open_editor(engine);
    auto running = EditorRunPermit::try_take(editor.session);
    ASSERT_TRUE(running.has_value());
    auto begun = control(editor, Action::begin, 0);
    ASSERT_FALSE(begun.has_value());
    EXPECT_EQ(code_and_message(begun.error()), std::make_pair(std::string("sql_transaction_invalid_state"), std::string(kInvalidState)));
    running.reset();
    auto after = control(editor, Action::begin, 0);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->revision, 1u);
  }
}

TEST_F(EditorTransactions, ARunningJobOnTheGenerationRefusesTheAction) {
  auto editor = open_editor("postgresql");
  auto handle = std::make_shared<SqlRunHandle>(editor.session.session_id(), editor.session, 3, RunState::running);
  run([&]() { return manager->register_sql_job("job-1", handle); });
  auto begun = control(editor, Action::begin, 0);
  ASSERT_FALSE(begun.has_value());
  EXPECT_EQ(begun.error().message(), kInvalidState);
  EXPECT_TRUE(editor.backend->statements().empty());
}

TEST_F(EditorTransactions, IdentitiesThatNameNoLiveEditorAreRefused) {
  auto editor = open_editor("postgresql");
  struct Case {
    const char* name;
    SqlTransactionIdentity identity;
    std::string code;
    std::string message;
  };
  const Case cases[] = {
      {"older generation", {"e1", editor.profile.id, "00000000-0000-4000-8000-000000000000"},
       "sql_transaction_identity_mismatch", "This transaction belongs to a different editor session or connection generation."},
      {"editor never opened", {"e9", editor.profile.id, editor.session.session_id()},
       "sql_transaction_disconnected", "The database session is disconnected; transaction state cannot be confirmed."},
      {"another profile", {"e1", "someone-else", editor.session.session_id()},
       "sql_transaction_identity_mismatch", "This transaction belongs to a different editor session or connection generation."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto req = SqlTransactionControlRequest{c.identity, 0, Action::begin};
    auto answer = run([this, &editor, req]() { return manager->control_editor_transaction(editor.profile, req); });
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(code_and_message(answer.error()), std::make_pair(c.code, c.message));
  }
  EXPECT_TRUE(editor.backend->statements().empty());

  // A connection that died is handed to the lost-editor handling.
  editor.backend->close();
  auto lost = control(editor, Action::begin, 0);
  ASSERT_FALSE(lost.has_value());
  EXPECT_EQ(code_and_message(lost.error()),
            std::make_pair(std::string("sql_transaction_disconnected"), std::string("The database connection was lost. Run again to reconnect.")));
}

TEST_F(EditorTransactions, EnginesWithoutManualTransactionsAreRefused) {
  const auto profile = fake_profile("duck", "duckdb");
  auto req = SqlTransactionControlRequest{SqlTransactionIdentity{"e1", "duck", "g"}, 0, Action::begin};
  auto answer = run([this, &profile, req]() { return manager->control_editor_transaction(profile, req); });
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(code_and_message(answer.error()),
            std::make_pair(std::string("sql_unsupported_engine"), std::string("This database engine doesn't support this.")));
}

TEST_F(EditorTransactions, SqliteCommitRefusedByABusyDatabaseIsFailedWithTheStatement) {
  auto editor = open_editor("sqlite");
  ASSERT_TRUE(control(editor, Action::begin, 0).has_value());
  editor.backend->script({Reply::database_error});
  auto committed = control(editor, Action::commit, 1);
  ASSERT_TRUE(committed.has_value());
  EXPECT_EQ(committed->resolution, Resolution::failed);
  EXPECT_EQ(committed->message,
            "COMMIT was not confirmed. SQLite database is busy or locked. Finish the other transaction and retry.");
  EXPECT_EQ(committed->status, Status::in_transaction);
  EXPECT_EQ(committed->revision, 2u);
  EXPECT_EQ(open_status(editor), Status::in_transaction);
}

TEST_F(EditorTransactions, SqliteStorageFailureDiscardsTheConnectionForGood) {
  auto editor = open_editor("sqlite");
  ASSERT_TRUE(control(editor, Action::begin, 0).has_value());
  editor.backend->sqlite_failure = "SQLite storage failed. The editor connection was discarded; verify any write outcome before reconnecting.";
  editor.backend->sqlite_failure_discards.store(true);
  editor.backend->script({Reply::database_error});
  auto committed = control(editor, Action::commit, 1);
  ASSERT_TRUE(committed.has_value());
  EXPECT_EQ(committed->resolution, Resolution::uncertain);
  EXPECT_EQ(committed->status, Status::uncertain);
  EXPECT_TRUE(editor.backend->closed());
  EXPECT_EQ(open_status(editor), Status::uncertain);
  auto rollback = control(editor, Action::rollback, 2);
  ASSERT_FALSE(rollback.has_value());
  EXPECT_EQ(code_and_message(rollback.error()),
            std::make_pair(std::string("sql_transaction_uncertain"),
                           std::string("The transaction outcome is uncertain and must be verified before continuing.")));
}

TEST_F(EditorTransactions, SqliteActionsMustMatchTheAutocommitFlag) {
  auto editor = open_editor("sqlite");
  for (auto action : {Action::commit, Action::rollback}) {
    auto answer = control(editor, action, 0);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().message(), kInvalidState);
  }
  EXPECT_TRUE(editor.backend->statements().empty());
}

TEST_F(EditorTransactions, ACallerDroppedWhileTheStatementRunsRetiresTheConnection) {
  for (const char* engine : {"postgresql", "mysql", "sqlserver"}) {
    SCOPED_TRACE(engine);
    auto editor = open_editor(engine);
    ASSERT_TRUE(control(editor, Action::begin, 0).has_value());
    editor.backend->script({Reply::hang});
    auto req = request(editor, Action::commit, 1);
    auto task = start_droppable([this, &editor, req]() -> asio::awaitable<void> {
      auto answer = co_await manager->control_editor_transaction(editor.profile, req);
    });
    ASSERT_TRUE(runtime::testing::eventually([&] { return editor.backend->hanging() == 1; }));
    task.canceller.cancel();
    ASSERT_EQ(task.finished.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    // The commit may or may not have happened: the connection is gone, never handed out again.
    EXPECT_TRUE(editor.backend->closed());
    EXPECT_TRUE(editor.session.is_closed());
    auto next = acquire(editor.profile, "e1", true);
    ASSERT_FALSE(next.has_value());
    EXPECT_EQ(next.error().message(),
              "The database connection was lost while a transaction was open, so its uncommitted changes were rolled "
              "back. Run again to reconnect.");
    auto reopened = acquire(editor.profile, "e1", true);
    ASSERT_TRUE(reopened.has_value());
    EXPECT_NE(reopened->session_id(), editor.session.session_id());
  }
}

TEST_F(EditorTransactions, ASqliteActionWhoseCallerLeftBeforeTheAnswerDiscardsTheConnection) {
  auto editor = open_editor("sqlite");
  ASSERT_TRUE(control(editor, Action::begin, 0).has_value());
  editor.backend->script({Reply::hang});
  auto req = request(editor, Action::commit, 1);
  auto task = start_droppable([this, &editor, req]() -> asio::awaitable<void> {
    auto answer = co_await manager->control_editor_transaction(editor.profile, req);
  });
  ASSERT_TRUE(runtime::testing::eventually([&] { return editor.backend->hanging() == 1; }));
  task.canceller.cancel();
  ASSERT_EQ(task.finished.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  // The commit ends on the blocking pool with nobody to tell: its outcome is not to be trusted.
  editor.backend->release_blocked();
  ASSERT_TRUE(runtime::testing::eventually([&] { return editor.backend->closed(); }));
  ASSERT_TRUE(runtime::testing::eventually([&] { return editor.session.sqlite()->transaction_record().revision == 2; }));
  EXPECT_EQ(editor.session.sqlite()->transaction_record().resolution, Resolution::uncertain);
  auto after = control(editor, Action::rollback, 2);
  ASSERT_FALSE(after.has_value());
  EXPECT_EQ(after.error().code(), ErrorCode::sql_transaction_uncertain);
}

}  // namespace
}  // namespace ondrel::connections::testing
