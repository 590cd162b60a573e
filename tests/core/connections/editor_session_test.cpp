// Handing out editor sessions over fake engines: the fast path, replacing a lost session, the
// rolled-back notice, unconfirmed editors, a profile change during an open, and the per-editor
// open lock.

#include "manager_test_support.hpp"

namespace ondrel::connections::testing {
namespace {

constexpr const char* kRolledBack =
    "The database connection was lost while a transaction was open, so its uncommitted changes were rolled back. "
    "Run again to reconnect.";

using EditorSessions = ManagerTest;

TEST_F(EditorSessions, ALiveSessionIsHandedOutAgainWithoutOpeningAnother) {
  const auto profile = fake_profile("p1", "postgresql");
  auto first = acquire(profile, "e1");
  ASSERT_TRUE(first.has_value()) << first.error().message();
  auto again = acquire(profile, "e1");
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *first);
  auto other_editor = acquire(profile, "e2");
  ASSERT_TRUE(other_editor.has_value());
  EXPECT_NE(other_editor->session_id(), first->session_id());
  EXPECT_EQ(connector->opens_started(), 2);
  EXPECT_EQ(editors_opening(), 0u);
}

TEST_F(EditorSessions, ARequestForAnotherProfileIsAnExpiredPlan) {
  const auto profile = fake_profile("p1", "postgresql");
  auto answer = run([&]() { return manager->acquire_editor_session(profile, "e1", "p2", true); });
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(code_and_message(answer.error()),
            std::make_pair(std::string("sql_plan_expired"), std::string("This SQL plan is no longer current. Prepare it again.")));
  EXPECT_EQ(connector->opens_started(), 0);
}

TEST_F(EditorSessions, ALostSessionWithNothingOpenIsReplacedAndItsPlansExpire) {
  for (const char* engine : {"postgresql", "mysql", "sqlserver"}) {
    SCOPED_TRACE(engine);
    const auto profile = fake_profile(std::string("lost-") + engine, engine);
    auto first = acquire(profile, "e1");
    ASSERT_TRUE(first.has_value());
    run([&]() { return manager->store_sql_plan("plan-" + profile.id, sql_plan(profile.id, "e1")); });
    connector->backend(first->session_id())->close();
    if (first->engine() != EditorEngine::postgres) {
      // A slot engine's closed connection shows as an empty slot.
      run([&]() { return first->close_connection(); });
    }
    ASSERT_TRUE(first->is_closed());

    auto replaced = acquire(profile, "e1");
    ASSERT_TRUE(replaced.has_value()) << replaced.error().message();
    EXPECT_NE(replaced->session_id(), first->session_id());
    EXPECT_FALSE(replaced->is_closed());
    auto plan = run([&]() { return manager->find_sql_plan("plan-" + profile.id); });
    EXPECT_FALSE(plan.has_value());
  }
}

TEST_F(EditorSessions, ASessionLostInsideATransactionIsReportedOnceToARunAndAlwaysToAStatusRead) {
  const auto profile = fake_profile("p1", "postgresql");
  auto first = acquire(profile, "e1");
  ASSERT_TRUE(first.has_value());
  run([&]() { return manager->record_transaction_status("e1", first->session_id(), SqlTransactionStatus::in_transaction); });
  connector->backend(first->session_id())->close();

  // A status read (no consuming) keeps seeing the notice.
  for (int i = 0; i < 2; ++i) {
    auto status_read = acquire(profile, "e1", false);
    ASSERT_FALSE(status_read.has_value());
    EXPECT_EQ(code_and_message(status_read.error()),
              std::make_pair(std::string("sql_transaction_disconnected"), std::string(kRolledBack)));
  }
  // The first run consumes it; the next one gets a new session.
  auto run_once = acquire(profile, "e1", true);
  ASSERT_FALSE(run_once.has_value());
  EXPECT_EQ(run_once.error().message(), kRolledBack);
  auto next = acquire(profile, "e1", true);
  ASSERT_TRUE(next.has_value()) << next.error().message();
  EXPECT_NE(next->session_id(), first->session_id());
  EXPECT_EQ(connector->opens_started(), 2);
}

TEST_F(EditorSessions, AnUnconfirmedEditorGetsNoSession) {
  const auto profile = fake_profile("p1", "mysql");
  run([&]() { return manager->mark_editor_unconfirmed("e1"); });
  for (bool consume : {true, false}) {
    auto answer = acquire(profile, "e1", consume);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(code_and_message(answer.error()),
              std::make_pair(std::string("sql_transaction_disconnected"),
                             std::string("The database session is disconnected; transaction state cannot be confirmed.")));
  }
  EXPECT_EQ(connector->opens_started(), 0);
  run([&]() { return manager->forget_unconfirmed_editor("e1"); });
  EXPECT_TRUE(acquire(profile, "e1").has_value());
}

TEST_F(EditorSessions, DuckdbProfilesNeverGetAnEditorSession) {
  const auto profile = fake_profile("duck", "duckdb");
  auto answer = acquire(profile, "e1");
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().code(), ErrorCode::connection_invalid_input);
  EXPECT_EQ(answer.error().message(), "This version of Ondrel can't open DuckDB, Parquet, CSV or JSON files yet.");
  EXPECT_EQ(connector->opens_started(), 0);
  EXPECT_EQ(editors_opening(), 0u);
}

TEST_F(EditorSessions, AFailedOpenIsAnsweredUnchangedAndLeavesNoLock) {
  const auto profile = fake_profile("p1", "sqlserver");
  connector->fail_next_open(AppError::with_constant(ErrorCode::connection_timeout, "The connection attempt timed out."));
  auto answer = acquire(profile, "e1");
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(code_and_message(answer.error()),
            std::make_pair(std::string("connection_timeout"), std::string("The connection attempt timed out.")));
  EXPECT_EQ(editors_opening(), 0u);
  EXPECT_TRUE(acquire(profile, "e1").has_value());
}

TEST_F(EditorSessions, ABusySlotEngineSessionCountsAsOpen) {
  for (const char* engine : {"mysql", "sqlserver"}) {
    SCOPED_TRACE(engine);
    const auto profile = fake_profile(std::string("busy-") + engine, engine);
    auto first = acquire(profile, "e1");
    ASSERT_TRUE(first.has_value());
    auto permit = EditorRunPermit::try_take(*first);
    ASSERT_TRUE(permit.has_value());
    // Even an emptied slot reads open while a run holds it: its state can only be learned by waiting.
    permit->retire();
    EXPECT_FALSE(first->is_closed());
    auto again = acquire(profile, "e1");
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, *first);
    prune(profile.id);
    EXPECT_EQ(*acquire(profile, "e1"), *first);
    permit.reset();
    EXPECT_TRUE(first->is_closed());
  }
}

TEST_F(EditorSessions, TwoCallersRacingTheSameEditorOpenOneConnection) {
  const auto profile = fake_profile("p1", "postgresql");
  connector->hold_opens();
  auto first = start([&]() { return manager->acquire_editor_session(profile, "e1", "p1", true); });
  ASSERT_TRUE(runtime::testing::eventually([&] { return connector->opens_started() == 1; }));
  auto second = start([&]() { return manager->acquire_editor_session(profile, "e1", "p1", true); });
  // The second caller waits on the editor's open lock, not on a connection of its own.
  ASSERT_TRUE(runtime::testing::eventually([&] { return editors_opening() == 1; }));
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  connector->release_opens(1);
  auto a = first.get();
  auto b = second.get();
  ASSERT_TRUE(a.has_value());
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(connector->opens_started(), 1);
  EXPECT_EQ(editors_opening(), 0u);
}

TEST_F(EditorSessions, AProfileChangeDuringTheOpenDiscardsTheNewConnection) {
  const auto profile = fake_profile("p1", "mysql");
  connector->hold_opens();
  auto opening = start([&]() { return manager->acquire_editor_session(profile, "e1", "p1", true); });
  ASSERT_TRUE(runtime::testing::eventually([&] { return connector->opens_started() == 1; }));
  refresh("p1");
  connector->release_opens(1);
  auto answer = opening.get();
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(code_and_message(answer.error()),
            std::make_pair(std::string("connection_session_not_found"), std::string("This database session is no longer available.")));
  EXPECT_EQ(connector->open_connections(), 0);

  connector->release_opens(1);
  auto fresh = acquire(profile, "e1");
  ASSERT_TRUE(fresh.has_value()) << fresh.error().message();
  EXPECT_EQ(connector->open_connections(), 1);
}

TEST_F(EditorSessions, AnEditorMarkedUnconfirmedDuringTheOpenGetsNoSession) {
  const auto profile = fake_profile("p1", "sqlite");
  connector->hold_opens();
  auto opening = start([&]() { return manager->acquire_editor_session(profile, "e1", "p1", true); });
  ASSERT_TRUE(runtime::testing::eventually([&] { return connector->opens_started() == 1; }));
  run([&]() { return manager->mark_editor_unconfirmed("e1"); });
  connector->release_opens(1);
  auto answer = opening.get();
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().message(), "This database session is no longer available.");
  EXPECT_EQ(connector->open_connections(), 0);
}

TEST_F(EditorSessions, ADroppedCallerLeavesTheOpenLockTableClean) {
  const auto profile = fake_profile("p1", "postgresql");
  connector->hold_opens();
  auto task = start_droppable([this, &profile]() -> asio::awaitable<void> {
    std::string editor = "e1";
    std::string profile_id = "p1";
    auto answer = co_await manager->acquire_editor_session(profile, editor, profile_id, true);
  });
  ASSERT_TRUE(runtime::testing::eventually([&] { return connector->opens_started() == 1; }));
  task.canceller.cancel();
  ASSERT_EQ(task.finished.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(editors_opening(), 0u);
  connector->release_opens(1);
  EXPECT_TRUE(acquire(profile, "e1").has_value());
}

}  // namespace
}  // namespace ondrel::connections::testing
