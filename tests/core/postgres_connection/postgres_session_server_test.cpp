// A profile's PostgreSQL session through the connection manager on the real test server: opened,
// reused, noticed dead after the server ended its backend, reopened, read-only when locked, and
// the editor's backend observed from its side connection.

#include "postgres_session_test_support.hpp"

namespace ondrel::postgres_connection::testing {
namespace {

using runtime::testing::eventually;
using RealPostgresSession = RealPostgresManagerTest;

TEST_F(RealPostgresSession, ServerOpensReusesAndReopensAfterTheBackendIsTerminated) {
  ONDREL_REQUIRE_POSTGRES(pg);
  use_connect(direct_test_connect(pg));
  const auto profile = server_profile(pg, "pg-real", false);

  auto opened = run([&]() { return manager->open_profile_session(profile); });
  ASSERT_TRUE(opened.has_value()) << opened.error().message();
  EXPECT_EQ(opened->to_json().dump(), R"({"profileId":"pg-real","state":"connected","message":null})");
  auto first = shared_session("pg-real");
  ASSERT_NE(first, nullptr);
  ASSERT_GT(first->backend().pid, 0);
  auto answer = run([&]() { return first->client().query("SELECT 40 + 2", ondrel::testing::ten_seconds()); });
  EXPECT_EQ(first_cell_of(answer), "42");

  ASSERT_TRUE(run([&]() { return manager->open_profile_session(profile); }).has_value());
  EXPECT_EQ(shared_session("pg-real")->id(), first->id());

  auto killed = admin_query(pg, "SELECT pg_catalog.pg_terminate_backend(" + std::to_string(first->backend().pid) + ")");
  ASSERT_EQ(first_cell_of(killed), "t");
  // Nobody sends anything on the session: its idle watch learns of the end by itself.
  ASSERT_TRUE(eventually([&] { return first->is_connection_closed(); }));

  ASSERT_TRUE(run([&]() { return manager->open_profile_session(profile); }).has_value());
  auto second = shared_session("pg-real");
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second->id(), first->id());
  EXPECT_NE(second->backend().pid, first->backend().pid);
  EXPECT_FALSE(second->is_connection_closed());
  answer = run([&]() { return second->client().query("SELECT 'again'", ondrel::testing::ten_seconds()); });
  EXPECT_EQ(first_cell_of(answer), "again");

  // The old session's record stays safe to use: it answers a connection failure, never a hang.
  auto stale = run([&]() { return first->client().simple_query("SELECT 1", ondrel::testing::ten_seconds()); });
  ASSERT_FALSE(stale.has_value());
  EXPECT_EQ(stale.error().kind, connections::StatementFailure::Kind::connection);

  run([&]() { return manager->disconnect_profile("pg-real"); });
  EXPECT_TRUE(second->is_connection_closed());
}

TEST_F(RealPostgresSession, ServerSessionOfALockedProfileDefaultsToReadOnlyTransactions) {
  ONDREL_REQUIRE_POSTGRES(pg);
  use_connect(direct_test_connect(pg));
  struct Case {
    const char* id;
    bool locked;
    const char* setting;
  };
  for (const Case& c : {Case{"locked", true, "on"}, Case{"unlocked", false, "off"}}) {
    const auto profile = server_profile(pg, c.id, c.locked);
    ASSERT_TRUE(run([&]() { return manager->open_profile_session(profile); }).has_value());
    auto session = shared_session(c.id);
    ASSERT_NE(session, nullptr);
    auto shown = run([&]() {
      return session->client().query("SHOW default_transaction_read_only", ondrel::testing::ten_seconds());
    });
    EXPECT_EQ(first_cell_of(shown), c.setting) << c.id;
  }
}

TEST_F(RealPostgresSession, ServerEditorBackendIsObservedFromItsSideConnection) {
  ONDREL_REQUIRE_POSTGRES(pg);
  use_connect(direct_test_connect(pg));
  const auto profile = server_profile(pg, "pg-editor", false);
  auto editor = run([&]() { return manager->acquire_editor_session(profile, "e1", "pg-editor", true); });
  ASSERT_TRUE(editor.has_value()) << editor.error().message();
  auto* session = editor->postgres();
  ASSERT_NE(session, nullptr);
  ASSERT_NE(session->side_client(), nullptr);
  auto observe = [&]() {
    return run([&]() { return session->side_client()->observe(ondrel::testing::ten_seconds()); });
  };
  auto idle = [&]() {
    return run([&]() { return session->side_client()->backend_transaction_idle(ondrel::testing::ten_seconds()); });
  };
  EXPECT_EQ(observe(), connections::SqlTransactionStatus::idle);

  ASSERT_TRUE(run([&]() { return session->client().simple_query("BEGIN", ondrel::testing::ten_seconds()); }));
  EXPECT_EQ(observe(), connections::SqlTransactionStatus::in_transaction);
  EXPECT_TRUE(idle());  // nothing written yet: no transaction id
  ASSERT_TRUE(run([&]() {
    return session->client().simple_query("CREATE TEMP TABLE scratch (x int)", ondrel::testing::ten_seconds());
  }));
  EXPECT_FALSE(idle());
  EXPECT_FALSE(run([&]() { return session->client().simple_query("SELECT 1/0", ondrel::testing::ten_seconds()); }));
  EXPECT_EQ(observe(), connections::SqlTransactionStatus::failed_transaction);
  ASSERT_TRUE(run([&]() { return session->client().simple_query("ROLLBACK", ondrel::testing::ten_seconds()); }));
  EXPECT_EQ(observe(), connections::SqlTransactionStatus::idle);
}


TEST_F(RealPostgresSession, ServerRefreshWhileAQueryRunsEndsTheQueryAndTheNextUseOpensAnew) {
  ONDREL_REQUIRE_POSTGRES(pg);
  use_connect(direct_test_connect(pg));
  const auto profile = server_profile(pg, "pg-refresh", false);
  auto editor = run([&]() { return manager->acquire_editor_session(profile, "e1", "pg-refresh", true); });
  ASSERT_TRUE(editor.has_value()) << editor.error().message();
  auto* session = editor->postgres();
  auto running = runtime::testing::start_task(rt, [session]() {
    return session->client().simple_query("SELECT pg_catalog.pg_sleep(60)", Limits::within(std::chrono::seconds(90)));
  });
  // The backend is running the statement once the side connection no longer reads it as idle.
  ASSERT_TRUE(eventually([&] {
    return !run([&]() { return session->side_client()->observe(ondrel::testing::ten_seconds()); }).has_value();
  }));

  run([&]() { return manager->refresh_profile_sessions("pg-refresh"); });
  ASSERT_EQ(running.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the query outlived its session";
  auto outcome = running.get();
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().kind, connections::StatementFailure::Kind::connection);
  EXPECT_TRUE(session->is_connection_closed());

  auto again = run([&]() { return manager->acquire_editor_session(profile, "e1", "pg-refresh", true); });
  ASSERT_TRUE(again.has_value());
  EXPECT_NE(again->session_id(), editor->session_id());
  auto answer = run([&]() { return again->postgres()->client().query("SELECT 1", ondrel::testing::ten_seconds()); });
  EXPECT_EQ(first_cell_of(answer), "1");
}

}  // namespace
}  // namespace ondrel::postgres_connection::testing
