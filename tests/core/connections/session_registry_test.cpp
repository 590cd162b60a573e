// The shared-session registries, opening a profile's session, closing everything of a profile
// after it changed, pruning what died, the last-use record and the sample file.

#include "manager_test_support.hpp"

namespace ondrel::connections::testing {
namespace {

using SessionRegistry = ManagerTest;

TEST_F(SessionRegistry, SqlServerAndMySqlLookupsDropSessionsTheEngineMarkedClosed) {
  const auto sqlserver = fake_profile("mssql", "sqlserver");
  const auto mysql = fake_profile("my", "mysql");
  EXPECT_EQ(run([this]() { return manager->find_sqlserver_session("mssql"); }), nullptr);
  ASSERT_TRUE(run([&]() { return manager->open_profile_session(sqlserver); }).has_value());
  ASSERT_TRUE(run([&]() { return manager->open_profile_session(mysql); }).has_value());

  auto found = run([this]() { return manager->find_sqlserver_session("mssql"); });
  ASSERT_NE(found, nullptr);
  found->mark_closed();
  EXPECT_EQ(run([this]() { return manager->find_sqlserver_session("mssql"); }), nullptr);
  EXPECT_EQ(run([this]() { return manager->find_sqlserver_session("mssql"); }), nullptr);
  EXPECT_FALSE(run([this]() { return manager->has_registered_session(EngineFamily::sqlserver, "mssql"); }));

  auto my = run([this]() { return manager->find_mysql_session("my"); });
  ASSERT_NE(my, nullptr);
  my->mark_closed();
  EXPECT_EQ(run([this]() { return manager->find_mysql_session("my"); }), nullptr);
}

TEST_F(SessionRegistry, ASecondRegistrationReplacesTheFirstWhoseHoldersKeepIt) {
  const auto profile = fake_profile("mssql", "sqlserver");
  auto first = run([&]() { return connector->open_session(profile); });
  auto second = run([&]() { return connector->open_session(profile); });
  ASSERT_TRUE(first && second);
  auto status = run([&]() { return manager->register_session("mssql", *first); });
  EXPECT_EQ(status.to_json().dump(), R"({"profileId":"mssql","state":"connected","message":null})");
  auto held = run([this]() { return manager->find_sqlserver_session("mssql"); });
  run([&]() { return manager->register_session("mssql", *second); });
  auto now = run([this]() { return manager->find_sqlserver_session("mssql"); });
  EXPECT_EQ(now->id(), second->session_id());
  EXPECT_EQ(held->id(), first->session_id());
  EXPECT_FALSE(held->slot().is_known_closed());
  // Closing a session whose slot is already empty does nothing.
  run([&]() { return first->close_connection(); });
  run([&]() { return first->close_connection(); });
  EXPECT_TRUE(held->slot().is_known_closed());
}

TEST_F(SessionRegistry, OpeningReusesTheLiveSessionAndReplacesADeadOne) {
  const auto profile = fake_profile("pg", "postgresql");
  auto status = run([&]() { return manager->open_profile_session(profile); });
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, ProfileConnectionStatus::connected("pg"));
  ASSERT_TRUE(run([&]() { return manager->open_profile_session(profile); }).has_value());
  EXPECT_EQ(connector->opens_started(), 1);

  auto session = run([this]() { return manager->find_postgres_session("pg"); });
  connector->backend(session->id())->close();
  EXPECT_TRUE(session->is_connection_closed());
  ASSERT_TRUE(run([&]() { return manager->open_profile_session(profile); }).has_value());
  EXPECT_EQ(connector->opens_started(), 2);
  EXPECT_NE(run([this]() { return manager->find_postgres_session("pg"); })->id(), session->id());
  EXPECT_TRUE(manager->last_use_times().contains("pg"));
}

TEST_F(SessionRegistry, OpeningRefusesDuckdbAndUnknownEngines) {
  const auto duckdb = fake_profile("d", "duckdb");
  const auto oracle = fake_profile("o", "oracle");
  auto duck = run([&]() { return manager->open_profile_session(duckdb); });
  ASSERT_FALSE(duck.has_value());
  EXPECT_EQ(code_and_message(duck.error()),
            std::make_pair(std::string("connection_invalid_input"),
                           std::string("This version of Ondrel can't open DuckDB, Parquet, CSV or JSON files yet.")));
  // An engine tag this program does not know is refused by name, never connected as another.
  for (const char* engine : {"oracle", "MySQL", "PostgreSQL", ""}) {
    const auto profile = fake_profile("o", engine);
    auto unknown = run([&]() { return manager->open_profile_session(profile); });
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(code_and_message(unknown.error()),
              std::make_pair(std::string("connection_invalid_input"),
                             "Unsupported database engine \u201c" + std::string(engine) + "\u201d."));
  }
  EXPECT_EQ(connector->opens_started(), 0);
  EXPECT_FALSE(run([this]() { return manager->has_any_registered_session("o"); }));
}

TEST_F(SessionRegistry, AnEngineWithoutAConnectorSaysItIsNotAvailableYet) {
  ConnectionManager bare;
  runtime::Runtime local{runtime::RuntimeOptions{1, {}}};
  const std::pair<const char*, const char*> cases[] = {
      {"postgresql", "Ondrel cannot open PostgreSQL connections in this version yet."},
      {"mysql", "Ondrel cannot open MySQL connections in this version yet."},
      {"mariadb", "Ondrel cannot open MariaDB connections in this version yet."},
      {"sqlserver", "Ondrel cannot open SQL Server connections in this version yet."},
      {"sqlite", "Ondrel cannot open SQLite connections in this version yet."},
  };
  for (const auto& [engine, message] : cases) {
    const auto profile = fake_profile("p", engine);
    auto answer = runtime::testing::block_on(local, [&]() { return bare.open_profile_session(profile); });
    ASSERT_FALSE(answer.has_value()) << engine;
    EXPECT_EQ(code_and_message(answer.error()), std::make_pair(std::string("sql_unsupported_engine"), std::string(message)));
    auto editor = runtime::testing::block_on(local, [&]() { return bare.acquire_editor_session(profile, "e", "p", true); });
    ASSERT_FALSE(editor.has_value()) << engine;
    EXPECT_EQ(editor.error().message(), message);
  }
  EXPECT_FALSE(runtime::testing::block_on(local, [&]() { return bare.has_any_registered_session("p"); }));
}

TEST_F(SessionRegistry, AMySqlSessionWhoseServerWentAwayIsReopened) {
  const auto profile = fake_profile("my", "mariadb");
  ASSERT_TRUE(run([&]() { return manager->open_profile_session(profile); }).has_value());
  auto first = run([this]() { return manager->find_mysql_session("my"); });
  ASSERT_TRUE(run([&]() { return manager->open_profile_session(profile); }).has_value());
  EXPECT_EQ(connector->opens_started(), 1);
  connector->backend(first->id())->close();
  ASSERT_TRUE(run([&]() { return manager->open_profile_session(profile); }).has_value());
  EXPECT_EQ(connector->opens_started(), 2);
  auto second = run([this]() { return manager->find_mysql_session("my"); });
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second->id(), first->id());
  EXPECT_TRUE(second->is_mariadb());
}

TEST_F(SessionRegistry, AChangeOfTheProfileWhileItConnectsWinsOverTheConnection) {
  const auto profile = fake_profile("pg", "postgresql");
  connector->hold_opens();
  auto opening = start([&]() { return manager->open_profile_session(profile); });
  ASSERT_TRUE(runtime::testing::eventually([&] { return connector->opens_started() == 1; }));
  refresh("pg");
  connector->release_opens(1);
  auto answer = opening.get();
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().message(), "This database session is no longer available.");
  EXPECT_EQ(connector->open_connections(), 0);
  EXPECT_FALSE(run([this]() { return manager->has_registered_session(EngineFamily::postgres, "pg"); }));
}

TEST_F(SessionRegistry, RefreshEndsEverythingOfTheProfileAndNothingElse) {
  const auto profile = fake_profile("pg", "postgresql");
  const auto other = fake_profile("other", "postgresql");
  ASSERT_TRUE(run([&]() { return manager->open_profile_session(profile); }).has_value());
  auto e1 = *acquire(profile, "e1");
  auto e2 = *acquire(profile, "e2");
  auto bystander = *acquire(other, "e1");
  run([&]() { return manager->store_sql_plan("plan", sql_plan("pg", "e1")); });
  run([&]() { return manager->store_sql_plan("kept", sql_plan("other", "e1")); });
  auto job = std::make_shared<SqlRunHandle>(e1.session_id(), e1, 3, RunState::running);
  run([&]() { return manager->register_sql_job("job", job); });
  const auto epoch_before = epoch("pg");

  auto status = run([this]() { return manager->disconnect_profile("pg"); });
  EXPECT_EQ(status.to_json().dump(), R"({"profileId":"pg","state":"offline","message":"Disconnected"})");
  EXPECT_EQ(epoch("pg"), epoch_before + 1);
  EXPECT_TRUE(e1.is_closed());
  EXPECT_TRUE(e2.is_closed());
  EXPECT_FALSE(run([this]() { return manager->has_registered_session(EngineFamily::postgres, "pg"); }));
  EXPECT_FALSE(run([this]() { return manager->find_sql_plan("plan"); }).has_value());
  EXPECT_TRUE(run([this]() { return manager->find_sql_plan("kept"); }).has_value());
  EXPECT_EQ(run([&]() { return job->run_state(); }), RunState::cancel_requested);
  EXPECT_TRUE(job->cancel_token().is_cancelled());
  EXPECT_TRUE(job->batch_window().is_closed());
  EXPECT_FALSE(bystander.is_closed());
  EXPECT_EQ(*acquire(other, "e1"), bystander);
  // The next use opens anew.
  EXPECT_NE(acquire(profile, "e1")->session_id(), e1.session_id());
}

TEST_F(SessionRegistry, RefreshForgetsLostEditorsAndTheirNotices) {
  const auto profile = fake_profile("pg", "postgresql");
  auto session = *acquire(profile, "e1");
  run([&]() { return manager->record_transaction_status("e1", session.session_id(), SqlTransactionStatus::in_transaction); });
  connector->backend(session.session_id())->close();
  prune("pg");
  ASSERT_FALSE(acquire(profile, "e1", false).has_value());
  refresh("pg");
  // The notice went with the refresh: the user changed the profile and starts over.
  EXPECT_TRUE(acquire(profile, "e1", false).has_value());
}

TEST_F(SessionRegistry, PruneTakesOutOnlyDeadSessions) {
  const auto profile = fake_profile("pg", "postgresql");
  const auto other = fake_profile("other", "postgresql");
  ASSERT_TRUE(run([&]() { return manager->open_profile_session(profile); }).has_value());
  auto shared = run([this]() { return manager->find_postgres_session("pg"); });
  auto dead = *acquire(profile, "e1");
  auto alive = *acquire(profile, "e2");
  auto elsewhere = *acquire(other, "e1");
  run([&]() { return manager->store_sql_plan("dead-plan", sql_plan("pg", "e1")); });
  run([&]() { return manager->store_sql_plan("alive-plan", sql_plan("pg", "e2")); });
  auto dead_job = std::make_shared<SqlRunHandle>(dead.session_id(), dead, 3, RunState::running);
  auto cancelled_job = std::make_shared<SqlRunHandle>(dead.session_id(), dead, 3, RunState::cancel_requested);
  auto alive_job = std::make_shared<SqlRunHandle>(alive.session_id(), alive, 3, RunState::running);
  run([&]() { return manager->register_sql_job("dead", dead_job); });
  run([&]() { return manager->register_sql_job("already", cancelled_job); });
  run([&]() { return manager->register_sql_job("alive", alive_job); });
  connector->backend(dead.session_id())->close();
  connector->backend(elsewhere.session_id())->close();

  prune("pg");
  EXPECT_TRUE(run([this]() { return manager->has_registered_session(EngineFamily::postgres, "pg"); }));
  EXPECT_FALSE(shared->is_connection_closed());
  EXPECT_EQ(run([&]() { return dead_job->run_state(); }), RunState::cancel_requested);
  EXPECT_TRUE(dead_job->batch_window().is_closed());
  // Already being cancelled: left as it was.
  EXPECT_FALSE(cancelled_job->batch_window().is_closed());
  EXPECT_FALSE(cancelled_job->cancel_token().is_cancelled());
  EXPECT_EQ(run([&]() { return alive_job->run_state(); }), RunState::running);
  EXPECT_FALSE(run([this]() { return manager->find_sql_plan("dead-plan"); }).has_value());
  EXPECT_TRUE(run([this]() { return manager->find_sql_plan("alive-plan"); }).has_value());
  // The dead editor of another profile is that profile's business.
  auto other_editor = run([&]() { return manager->check_editor_session(EditorKey{"other", "e1"}); });
  ASSERT_FALSE(other_editor.has_value());
  EXPECT_EQ(other_editor.error().message(), "The database connection was lost. Run again to reconnect.");
  // The pruned editor opens anew without an error (nothing was open).
  auto replaced = acquire(profile, "e1");
  ASSERT_TRUE(replaced.has_value());
  EXPECT_NE(replaced->session_id(), dead.session_id());
  EXPECT_EQ(*acquire(profile, "e2"), alive);
}

TEST_F(SessionRegistry, PruneOfADeadSharedSessionCancelsItsJobsAndDeletesNoPlan) {
  const auto profile = fake_profile("pg", "postgresql");
  ASSERT_TRUE(run([&]() { return manager->open_profile_session(profile); }).has_value());
  auto shared = run([this]() { return manager->find_postgres_session("pg"); });
  auto as_editor = EditorSession(shared);
  auto job = std::make_shared<SqlRunHandle>(shared->id(), as_editor, 3, RunState::running);
  run([&]() { return manager->register_sql_job("job", job); });
  run([&]() { return manager->store_sql_plan("plan", sql_plan("pg", "e1")); });
  connector->backend(shared->id())->close();
  prune("pg");
  EXPECT_FALSE(run([this]() { return manager->has_registered_session(EngineFamily::postgres, "pg"); }));
  EXPECT_TRUE(job->cancel_token().is_cancelled());
  EXPECT_TRUE(run([this]() { return manager->find_sql_plan("plan"); }).has_value());
}

TEST(ConnectionManagerBookkeeping, SampleFileIsComparedByComponents) {
  ConnectionManager manager;
  EXPECT_FALSE(manager.is_sample_database_file("/data/samples/ondrel-sample.db"));
  ASSERT_TRUE(manager.set_sample_database_path("/data/samples/ondrel-sample.db"));
  EXPECT_FALSE(manager.set_sample_database_path("/elsewhere/ondrel-sample.db"));
  struct Case {
    const char* path;
    bool sample;
  };
  const Case cases[] = {
      {"/data/samples/ondrel-sample.db", true},  {"/data//samples///ondrel-sample.db", true},
      {"/data/./samples/ondrel-sample.db", true}, {"/data/samples/other.db", false},
      {"data/samples/ondrel-sample.db", false},   {"/data/samples/../samples/ondrel-sample.db", false},
  };
  for (const auto& c : cases) EXPECT_EQ(manager.is_sample_database_file(c.path), c.sample) << c.path;
}

TEST(ConnectionManagerBookkeeping, LastUseKeepsTheLatestInstantPerProfile) {
  ConnectionManager manager;
  manager.record_use("a");
  const auto first = manager.last_use_times().at("a");
  manager.record_use("a");
  manager.record_use("b");
  const auto times = manager.last_use_times();
  EXPECT_EQ(times.size(), 2u);
  EXPECT_GE(times.at("a"), first);
}

}  // namespace
}  // namespace ondrel::connections::testing
