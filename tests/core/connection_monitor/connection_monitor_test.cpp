// The connection monitor over fake engines: which dead sessions it replaces or clears away, which
// profiles it disconnects for lack of use, what it says about it and in which order.

#include <map>
#include <mutex>

#include "../connections/manager_test_support.hpp"
#include "core/connection_monitor/connection_monitor.hpp"

namespace ondrel::connection_monitor {
namespace {

using connections::testing::fake_profile;
using connections::testing::ManagerTest;
using Instant = connections::ConnectionManager::InstantClock::time_point;

class ConnectionMonitor : public ManagerTest {
 protected:
  ConnectionMonitor() {
    context.manager = manager.get();
    context.load_profile = [this](std::string id) -> asio::awaitable<Expected<profiles::SavedProfile, AppError>> {
      std::lock_guard lock(mutex);
      auto found = store.find(id);
      if (found == store.end()) {
        co_return Unexpected(AppError(ErrorCode::connection_session_not_found,
                                      std::string("This saved connection is no longer available.")));
      }
      co_return found->second;
    };
    context.log = [this](std::string_view line) {
      std::lock_guard lock(mutex);
      logged.emplace_back(line);
    };
  }

  void save(const profiles::SavedProfile& profile) {
    std::lock_guard lock(mutex);
    store[profile.id] = profile;
  }

  void open(const profiles::SavedProfile& profile) {
    save(profile);
    ASSERT_TRUE(run([&]() { return manager->open_profile_session(profile); }).has_value());
  }

  std::shared_ptr<connections::DatabaseSession> postgres(const std::string& id) {
    return run([this, id]() { return manager->find_postgres_session(id); });
  }

  void kill_postgres(const std::string& id) { connector->backend(postgres(id)->id())->close(); }

  std::vector<std::string> tick(MonitorSettings settings, Instant now = Instant::clock::now()) {
    auto changes = run([&]() { return run_monitor_tick(context, settings, now); });
    std::vector<std::string> texts;
    for (const auto& change : changes) texts.push_back(change.to_json().dump());
    return texts;
  }

  static std::string lost(const std::string& id) {
    return R"({"status":{"profileId":")" + id +
           R"(","state":"offline","message":"Connection lost. Reconnect to continue."},"reason":"lost"})";
  }
  static std::string reconnected(const std::string& id) {
    return R"({"status":{"profileId":")" + id + R"(","state":"connected","message":null},"reason":"reconnected"})";
  }

  static constexpr MonitorSettings kReconnect{true, std::chrono::seconds(0)};
  static constexpr MonitorSettings kIdleMinute{false, std::chrono::seconds(60)};

  MonitorContext context;
  std::mutex mutex;
  std::map<std::string, profiles::SavedProfile> store;
  std::vector<std::string> logged;
};

TEST_F(ConnectionMonitor, WithBothSettingsOffATickTouchesNothing) {
  open(fake_profile("pg", "postgresql"));
  kill_postgres("pg");
  EXPECT_TRUE(tick(MonitorSettings{}, Instant::clock::now() + std::chrono::hours(24)).empty());
  EXPECT_NE(postgres("pg"), nullptr);
  EXPECT_EQ(connector->opens_started(), 1);
}

TEST_F(ConnectionMonitor, ADeadPostgresSessionIsReplacedAndReportedInOrder) {
  open(fake_profile("a", "postgresql"));
  open(fake_profile("b", "postgresql"));
  open(fake_profile("my", "mysql"));
  const auto old_a = postgres("a")->id();
  kill_postgres("a");
  kill_postgres("b");
  // Other engines are never reconnected, whatever their state.
  run([this]() { return manager->find_mysql_session("my"); })->mark_closed();

  EXPECT_EQ(tick(kReconnect), (std::vector<std::string>{reconnected("a"), reconnected("b")}));
  ASSERT_NE(postgres("a"), nullptr);
  EXPECT_NE(postgres("a")->id(), old_a);
  EXPECT_FALSE(postgres("a")->is_connection_closed());
  EXPECT_EQ(connector->opens_started(), 5);
  EXPECT_TRUE(tick(kReconnect).empty());
}

TEST_F(ConnectionMonitor, AFailedReconnectIsLostOnceAndItsReasonLogged) {
  open(fake_profile("pg", "postgresql"));
  kill_postgres("pg");
  connector->fail_next_open(AppError(ErrorCode::connection_refused,
                                     std::string("No database server accepted the connection at this host and port.")));
  EXPECT_EQ(tick(kReconnect), std::vector<std::string>{lost("pg")});
  EXPECT_EQ(postgres("pg"), nullptr);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("No database server accepted the connection"), std::string::npos) << logged[0];
  EXPECT_NE(logged[0].find("pg"), std::string::npos);
  // Nothing is left to reconnect: later ticks say nothing more.
  EXPECT_TRUE(tick(kReconnect).empty());
}

TEST_F(ConnectionMonitor, ADeletedProfileOrAnOpenEditorTransactionIsSweptNotReconnected) {
  const auto deleted = fake_profile("gone", "postgresql");
  const auto editing = fake_profile("tx", "postgresql");
  open(deleted);
  open(editing);
  {
    std::lock_guard lock(mutex);
    store.erase("gone");
  }
  auto editor = *acquire(editing, "e1");
  run([&]() {
    return manager->record_transaction_status("e1", editor.session_id(), connections::SqlTransactionStatus::in_transaction);
  });
  kill_postgres("gone");
  kill_postgres("tx");
  connector->backend(editor.session_id())->close();

  auto changes = tick(kReconnect);
  std::sort(changes.begin(), changes.end());
  EXPECT_EQ(changes, (std::vector<std::string>{lost("gone"), lost("tx")}));
  EXPECT_EQ(connector->opens_started(), 3);  // the two opens and the editor: no reconnect
  EXPECT_EQ(postgres("gone"), nullptr);
  EXPECT_EQ(postgres("tx"), nullptr);
}

TEST_F(ConnectionMonitor, ADeadSessionWhoseProfileRunsAJobIsLeftAlone) {
  const auto profile = fake_profile("pg", "postgresql");
  open(profile);
  auto editor = *acquire(profile, "e1");
  auto job = std::make_shared<connections::SqlRunHandle>(editor.session_id(), editor, 1, connections::RunState::running);
  run([&]() { return manager->register_sql_job("job", job); });
  kill_postgres("pg");
  EXPECT_TRUE(tick(kReconnect).empty());
  ASSERT_NE(postgres("pg"), nullptr);
  EXPECT_TRUE(postgres("pg")->is_connection_closed());
}

TEST_F(ConnectionMonitor, WhileTheApplicationPreparesToCloseNothingStarts) {
  open(fake_profile("pg", "postgresql"));
  kill_postgres("pg");
  auto quit = run([this]() { return manager->shutdown_gate().prepare_quit(false); });
  ASSERT_TRUE(quit.has_value());
  quit->approve_quit();
  quit->release();  // approved: the gate refuses new work from now on
  EXPECT_TRUE(tick(MonitorSettings{true, std::chrono::seconds(60)}, Instant::clock::now() + std::chrono::hours(1))
                  .empty());
  EXPECT_NE(postgres("pg"), nullptr);
}

TEST_F(ConnectionMonitor, AnUnusedProfileIsDisconnectedOnceItsIdleTimeHasPassed) {
  const auto start = Instant::clock::now();
  open(fake_profile("pg", "postgresql"));
  EXPECT_TRUE(tick(kIdleMinute, start + std::chrono::seconds(30)).empty());
  EXPECT_NE(postgres("pg"), nullptr);

  const std::string idle =
      R"({"status":{"profileId":"pg","state":"offline","message":"Disconnected after 1 minute without activity."},)"
      R"("reason":"idle"})";
  EXPECT_EQ(tick(kIdleMinute, start + std::chrono::seconds(61)), std::vector<std::string>{idle});
  EXPECT_EQ(postgres("pg"), nullptr);
  EXPECT_FALSE(manager->last_use_times().contains("pg"));
}

TEST_F(ConnectionMonitor, ABusyProfileIsNeverIdleAndANewOneStartsItsClock) {
  const auto busy = fake_profile("busy", "postgresql");
  open(busy);
  auto editor = *acquire(busy, "e1");
  run([&]() {
    return manager->record_transaction_status("e1", editor.session_id(), connections::SqlTransactionStatus::in_transaction);
  });
  // A session registered without any recorded use (a save registers it directly).
  const auto unseen_profile = fake_profile("unseen", "mysql");
  auto unseen = run([&]() { return connector->open_session(unseen_profile); });
  ASSERT_TRUE(unseen.has_value());
  run([&]() { return manager->register_session("unseen", *unseen); });
  manager->forget_use("unseen");

  const auto later = Instant::clock::now() + std::chrono::hours(2);
  EXPECT_TRUE(tick(kIdleMinute, later).empty());
  EXPECT_GE(manager->last_use_times().at("busy"), later);
  EXPECT_EQ(manager->last_use_times().at("unseen"), later);
  EXPECT_FALSE(editor.is_closed());
}

TEST_F(ConnectionMonitor, AnIdleProfileWithAnOpenEditorTransactionRestartsItsClock) {
  const auto profile = fake_profile("pg", "postgresql");
  open(profile);
  auto editor = *acquire(profile, "e1");
  // The editor's server holds a transaction the manager's tables do not know of yet.
  editor.postgres()->revision().store(1);
  connector->backend(editor.session_id())->server_status.store(connections::SqlTransactionStatus::in_transaction);
  run([&]() {
    return manager->record_transaction_status("e1", editor.session_id(), connections::SqlTransactionStatus::in_transaction);
  });
  run([&]() { return manager->record_transaction_status("e1", editor.session_id(), connections::SqlTransactionStatus::idle); });
  const auto later = Instant::clock::now() + std::chrono::hours(1);
  EXPECT_TRUE(tick(kIdleMinute, later).empty());
  EXPECT_NE(postgres("pg"), nullptr);
  EXPECT_FALSE(editor.is_closed());
}

TEST_F(ConnectionMonitor, EventsAreEmittedInOrderAndAFailedEmitStopsNone) {
  std::vector<std::string> sent;
  EventSink sink = [&](std::string_view event, const Json& payload) {
    sent.push_back(std::string(event) + " " + payload["status"]["profileId"].get<std::string>());
    return sent.size() != 1;  // the first emit fails
  };
  std::vector<ProfileConnectionChange> changes = {
      {ProfileConnectionStatus::offline("a", "x"), ProfileConnectionReason::lost},
      {ProfileConnectionStatus::connected("b"), ProfileConnectionReason::reconnected},
      {ProfileConnectionStatus::offline("c", "y"), ProfileConnectionReason::idle},
  };
  emit_profile_connection_changes(sink, changes);
  EXPECT_EQ(sent, (std::vector<std::string>{"profile-connection-changed a", "profile-connection-changed b",
                                            "profile-connection-changed c"}));
}

TEST_F(ConnectionMonitor, TheTaskTicksAtOnceAndEmitsWhatTheTickChanged) {
  open(fake_profile("pg", "postgresql"));
  kill_postgres("pg");
  auto emitted = std::make_shared<std::promise<std::string>>();
  auto first = emitted->get_future();
  context.settings = [] { return MonitorSettings{true, std::chrono::seconds(0)}; };
  context.emit = [emitted, once = std::make_shared<std::once_flag>()](std::string_view event, const Json& payload) {
    std::call_once(*once, [&] { emitted->set_value(std::string(event) + " " + payload.dump()); });
    return true;
  };
  auto task = start_droppable([this]() { return run_connection_monitor(context); });
  ASSERT_EQ(first.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(first.get(), "profile-connection-changed " + reconnected("pg"));
  task.canceller.cancel();
  EXPECT_EQ(task.finished.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

}  // namespace
}  // namespace ondrel::connection_monitor
