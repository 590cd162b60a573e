// The connection monitor over real PostgreSQL sessions: a backend the server ended is replaced and
// reported, and an unused profile is disconnected once its idle time has passed.

#include "core/connection_monitor/connection_monitor.hpp"
#include "postgres_session_test_support.hpp"

namespace ondrel::postgres_connection::testing {
namespace {

using runtime::testing::eventually;
using Instant = connections::ConnectionManager::InstantClock::time_point;

class RealPostgresMonitor : public RealPostgresManagerTest {
 protected:
  connection_monitor::MonitorContext context_for(const profiles::SavedProfile& profile) {
    connection_monitor::MonitorContext context;
    context.manager = manager.get();
    context.load_profile = [profile](std::string) -> asio::awaitable<Expected<profiles::SavedProfile, AppError>> {
      co_return profile;
    };
    context.log = [](std::string_view) {};
    return context;
  }

  std::vector<std::string> tick(const connection_monitor::MonitorContext& context,
                                connection_monitor::MonitorSettings settings, Instant now) {
    auto changes = run([&]() { return connection_monitor::run_monitor_tick(context, settings, now); });
    std::vector<std::string> texts;
    for (const auto& change : changes) texts.push_back(change.to_json().dump());
    return texts;
  }
};

TEST_F(RealPostgresMonitor, ServerEndedBackendIsReplacedAndAnUnusedProfileDisconnected) {
  ONDREL_REQUIRE_POSTGRES(pg);
  use_connect(direct_test_connect(pg));
  const auto profile = server_profile(pg, "pg-monitor", true);
  const auto context = context_for(profile);
  ASSERT_TRUE(run([&]() { return manager->open_profile_session(profile); }).has_value());
  auto first = shared_session("pg-monitor");

  auto killed = admin_query(pg, "SELECT pg_catalog.pg_terminate_backend(" + std::to_string(first->backend().pid) + ")");
  ASSERT_EQ(first_cell_of(killed), "t");
  ASSERT_TRUE(eventually([&] { return first->is_connection_closed(); }));
  EXPECT_EQ(tick(context, {true, std::chrono::seconds(0)}, Instant::clock::now()),
            std::vector<std::string>{
                R"({"status":{"profileId":"pg-monitor","state":"connected","message":null},"reason":"reconnected"})"});
  auto second = shared_session("pg-monitor");
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second->id(), first->id());
  auto read_only = run([&]() {
    return second->client().query("SHOW default_transaction_read_only", ondrel::testing::ten_seconds());
  });
  EXPECT_EQ(first_cell_of(read_only), "on");  // the locked profile stays read-only after the reconnect

  const auto idle = connection_monitor::MonitorSettings{false, std::chrono::seconds(60)};
  EXPECT_TRUE(tick(context, idle, Instant::clock::now()).empty());
  EXPECT_EQ(tick(context, idle, Instant::clock::now() + std::chrono::seconds(61)),
            std::vector<std::string>{R"({"status":{"profileId":"pg-monitor","state":"offline","message":)"
                                     R"("Disconnected after 1 minute without activity."},"reason":"idle"})"});
  EXPECT_EQ(shared_session("pg-monitor"), nullptr);
  EXPECT_TRUE(second->is_connection_closed());
}

}  // namespace
}  // namespace ondrel::postgres_connection::testing
