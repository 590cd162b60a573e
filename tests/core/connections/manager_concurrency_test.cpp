// The manager under contention, on a real multi-threaded runtime: callers racing for the same
// editor, prunes and profile changes racing acquisitions, and two hundred callers working crosswise
// across profiles (some of them dropped part-way) that must all finish without a deadlock, a leaked
// connection or a connection used by two callers at once.

#include <random>

#include "manager_test_support.hpp"

namespace ondrel::connections::testing {
namespace {

using ManagerConcurrency = ManagerTest;

constexpr auto kHang = std::chrono::seconds(60);

std::uint64_t current_revision(const EditorSession& session) {
  switch (session.engine()) {
    case EditorEngine::postgres: return session.postgres()->revision().load();
    case EditorEngine::mysql: return session.mysql()->revision().load();
    case EditorEngine::sqlserver: return session.sqlserver()->revision().load();
    case EditorEngine::sqlite: return session.sqlite()->transaction_record().revision;
    case EditorEngine::duckdb: break;
  }
  return 0;
}

TEST_F(ManagerConcurrency, APruneRacingAnAcquireReportsTheLossExactlyAsEitherAlone) {
  for (int round = 0; round < 150; ++round) {
    const bool transaction_open = round % 2 == 1;
    const auto profile = fake_profile("race-" + std::to_string(round), round % 3 == 0 ? "mysql" : "postgresql");
    auto first = acquire(profile, "e1");
    ASSERT_TRUE(first.has_value());
    if (transaction_open) {
      run([&]() { return manager->record_transaction_status("e1", first->session_id(), SqlTransactionStatus::in_transaction); });
    }
    connector->backend(first->session_id())->close();
    if (first->mysql()) run([&]() { return first->close_connection(); });

    auto pruned = start([&]() -> asio::awaitable<bool> {
      co_await manager->prune_closed_sessions(profile.id);
      co_return true;
    });
    auto acquired = start([&]() { return manager->acquire_editor_session(profile, "e1", profile.id, true); });
    ASSERT_EQ(acquired.wait_for(kHang), std::future_status::ready);
    ASSERT_EQ(pruned.wait_for(kHang), std::future_status::ready);
    auto answer = acquired.get();
    if (transaction_open) {
      ASSERT_FALSE(answer.has_value());
      ASSERT_EQ(answer.error().code(), ErrorCode::sql_transaction_disconnected);
      ASSERT_NE(std::string(answer.error().message()).find("rolled back"), std::string::npos);
      answer = acquire(profile, "e1");
    }
    ASSERT_TRUE(answer.has_value()) << answer.error().message();
    ASSERT_NE(answer->session_id(), first->session_id());
    ASSERT_FALSE(answer->is_closed());
    ASSERT_EQ(*acquire(profile, "e1"), *answer);
  }
  EXPECT_EQ(editors_opening(), 0u);
  EXPECT_EQ(connector->open_connections(), 150);
}

TEST_F(ManagerConcurrency, AProfileChangeRacingAnOpenNeverLeavesAStaleSessionPublished) {
  for (int round = 0; round < 150; ++round) {
    const auto profile = fake_profile("epoch-" + std::to_string(round), round % 2 ? "sqlserver" : "postgresql");
    auto acquired = start([&]() { return manager->acquire_editor_session(profile, "e1", profile.id, true); });
    auto refreshed = start([&]() -> asio::awaitable<bool> {
      co_await manager->refresh_profile_sessions(profile.id);
      co_return true;
    });
    ASSERT_EQ(acquired.wait_for(kHang), std::future_status::ready);
    ASSERT_EQ(refreshed.wait_for(kHang), std::future_status::ready);
    auto answer = acquired.get();
    auto registered = run([&]() { return manager->check_editor_session(EditorKey{profile.id, "e1"}); });
    ASSERT_TRUE(registered.has_value());
    if (*registered) {
      // Published: it was opened after the change, and it is what the caller got.
      ASSERT_TRUE(answer.has_value());
      ASSERT_EQ(**registered, *answer);
      ASSERT_FALSE(answer->is_closed());
    } else if (answer) {
      // Published before the change, then closed by it.
      ASSERT_TRUE(connector->backend(answer->session_id())->closed());
    } else {
      ASSERT_EQ(answer.error().message(), std::string("This database session is no longer available."));
    }
    refresh(profile.id);
    ASSERT_EQ(connector->open_connections(), 0);
  }
  EXPECT_EQ(editors_opening(), 0u);
}

TEST_F(ManagerConcurrency, TwoHundredCallersCrosswiseAcrossProfilesAllFinish) {
  const std::vector<profiles::SavedProfile> profiles = {
      fake_profile("a", "postgresql"), fake_profile("b", "mysql"),     fake_profile("c", "sqlserver"),
      fake_profile("d", "sqlite"),     fake_profile("e", "postgresql"), fake_profile("f", "mariadb"),
  };
  constexpr int kCallers = 200;
  constexpr int kDropped = 20;
  std::vector<std::future<void>> finished;
  std::vector<runtime::TaskCanceller> cancellers;
  auto progress = std::make_shared<std::vector<std::atomic<int>>>(kCallers);

  for (int caller = 0; caller < kCallers; ++caller) {
    auto done = std::make_shared<std::promise<void>>();
    finished.push_back(done->get_future());
    cancellers.push_back(rt.spawn_cancellable([this, &profiles, caller, done, progress]() -> asio::awaitable<void> {
      struct Signal {
        std::shared_ptr<std::promise<void>> done;
        ~Signal() { done->set_value(); }
      } signal{done};
      std::mt19937 rng(static_cast<unsigned>(caller));
      for (int step = 0; step < 12; ++step) {
        (*progress)[caller].store(step);
        std::vector<std::string> ids;
        std::vector<const profiles::SavedProfile*> chosen;
        for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k) {
          const auto& profile = profiles[rng() % profiles.size()];
          ids.push_back(profile.id);
          chosen.push_back(&profile);
        }
        const bool exclusive = rng() % 4 == 0;
        auto permit = co_await manager->shutdown_gate().begin_sql_work(ids, exclusive);
        if (!permit) continue;
        for (const auto* profile : chosen) {
          std::string editor = "e" + std::to_string(rng() % 4);
          std::string profile_id = profile->id;
          switch (rng() % 7) {
            case 0:
            case 1: {
              auto session = co_await manager->acquire_editor_session(*profile, editor, profile_id, rng() % 2 == 0);
              break;
            }
            case 2: {
              auto session = co_await manager->acquire_editor_session(*profile, editor, profile_id, true);
              if (!session) break;
              SqlTransactionControlRequest request;
              request.identity = SqlTransactionIdentity{editor, profile_id, session->session_id()};
              request.expectedRevision = current_revision(*session);
              request.action = rng() % 2 ? SqlTransactionAction::begin : SqlTransactionAction::rollback;
              auto snapshot = co_await manager->control_editor_transaction(*profile, request);
              break;
            }
            case 3:
              if (exclusive) {
                co_await manager->refresh_profile_sessions(profile_id);
              } else {
                auto closable = co_await manager->check_profile_editors_closable(profile_id);
              }
              break;
            case 4: co_await manager->prune_closed_sessions(profile_id); break;
            case 5: {
              auto status = co_await manager->open_profile_session(*profile);
              break;
            }
            case 6: {
              auto keys = co_await manager->active_transaction_keys();
              break;
            }
          }
        }
      }
      (*progress)[caller].store(12);
    }));
  }
  // Drop some callers part-way, as a closed page or a stopped command would.
  for (int caller = 0; caller < kDropped; ++caller) {
    const int target = caller * (kCallers / kDropped);
    ASSERT_TRUE(runtime::testing::eventually([&] { return (*progress)[target].load() >= 2; }, kHang));
    cancellers[target].cancel();
  }
  for (auto& future : finished) ASSERT_EQ(future.wait_for(kHang), std::future_status::ready) << "a caller hung";

  EXPECT_EQ(editors_opening(), 0u);
  int registered = 0;
  for (const auto& profile : profiles) {
    for (int editor = 0; editor < 4; ++editor) {
      auto session = run([&]() { return manager->check_editor_session(EditorKey{profile.id, "e" + std::to_string(editor)}); });
      if (session && *session) ++registered;
    }
    const auto family = *engine_family_of(profile.engine);
    if (run([&]() { return manager->has_registered_session(family, profile.id); })) ++registered;
  }
  // Every connection ever opened is either registered or closed.
  EXPECT_EQ(connector->open_connections(), registered);
  for (const auto& backend : connector->backends()) {
    EXPECT_FALSE(backend->used_concurrently()) << backend->session_id();
  }
  // The gate is free again: an exclusive hold on every profile is granted.
  std::vector<std::string> all;
  for (const auto& profile : profiles) all.push_back(profile.id);
  EXPECT_TRUE(run([&]() { return manager->shutdown_gate().begin_sql_work(all, true); }).has_value());
}

}  // namespace
}  // namespace ondrel::connections::testing
