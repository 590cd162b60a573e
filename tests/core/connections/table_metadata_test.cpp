// The manager's table-list frame over fake engines: which session is listed, the per-session
// cache and refresh, and the check that the listed session is still the profile's.

#include "manager_test_support.hpp"

namespace ondrel::connections::testing {
namespace {

using TableMetadata = ManagerTest;

std::string first_table(const Expected<CatalogSchemas, AppError>& list) {
  if (!list) return "error: " + std::string(list.error().message());
  return list->schemas.at(0).tables.at(0).name;
}

TEST_F(TableMetadata, TheSessionsListIsKeptUntilRefreshedAndStartsAgainWithANewSession) {
  const auto profile = fake_profile("pg", "postgresql");
  ASSERT_TRUE(run([&]() { return manager->open_profile_session(profile); }).has_value());
  auto load = [&](bool refresh) { return run([&]() { return manager->load_table_metadata("pg", refresh); }); };

  auto first = load(false);
  EXPECT_EQ(first_table(first), "1");
  EXPECT_EQ(first->sessionGeneration, run([this]() { return manager->find_postgres_session("pg"); })->id());
  EXPECT_EQ(first_table(load(false)), "1");
  EXPECT_EQ(connector->listings_started(), 1);
  EXPECT_EQ(first_table(load(true)), "2");
  EXPECT_EQ(first_table(load(false)), "2");

  // A reconnect starts with an empty list.
  refresh("pg");
  ASSERT_TRUE(run([&]() { return manager->open_profile_session(profile); }).has_value());
  EXPECT_EQ(first_table(load(false)), "3");
}

TEST_F(TableMetadata, AMissingOrDeadSessionIsNamedAndOtherEnginesAreFoundFirst) {
  auto none = run([this]() { return manager->load_table_metadata("nobody", false); });
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(code_and_message(none.error()),
            std::make_pair(std::string("connection_session_not_found"),
                           std::string("This database session is no longer available.")));

  const auto pg = fake_profile("pg", "postgresql");
  ASSERT_TRUE(run([&]() { return manager->open_profile_session(pg); }).has_value());
  connector->backend(run([this]() { return manager->find_postgres_session("pg"); })->id())->close();
  auto dead = run([this]() { return manager->load_table_metadata("pg", false); });
  ASSERT_FALSE(dead.has_value());
  EXPECT_EQ(code_and_message(dead.error()),
            std::make_pair(std::string("connection_unavailable"),
                           std::string("The database connection was lost. Reconnect to continue.")));
  EXPECT_EQ(run([this]() { return manager->find_postgres_session("pg"); }), nullptr);

  // A MySQL session marked closed counts as absent.
  const auto my = fake_profile("my", "mysql");
  ASSERT_TRUE(run([&]() { return manager->open_profile_session(my); }).has_value());
  auto listed = run([this]() { return manager->load_table_metadata("my", false); });
  EXPECT_EQ(first_table(listed), "1");
  run([this]() { return manager->find_mysql_session("my"); })->mark_closed();
  auto closed = run([this]() { return manager->load_table_metadata("my", true); });
  ASSERT_FALSE(closed.has_value());
  EXPECT_EQ(closed.error().code(), ErrorCode::connection_session_not_found);
}

TEST_F(TableMetadata, AListOfASessionReplacedWhileItWasReadIsNoAnswer) {
  const auto profile = fake_profile("lite", "sqlite");
  ASSERT_TRUE(run([&]() { return manager->open_profile_session(profile); }).has_value());
  connector->hold_listings();
  auto listing = start([this]() { return manager->load_table_metadata("lite", false); });
  ASSERT_TRUE(runtime::testing::eventually([&] { return connector->listings_started() == 1; }));
  refresh("lite");
  ASSERT_TRUE(run([&]() { return manager->open_profile_session(profile); }).has_value());
  connector->release_listings(1);
  auto answer = listing.get();
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().message(), "This database session is no longer available.");
}

TEST_F(TableMetadata, AnEngineThatCannotListSaysSo) {
  ConnectionManager bare;
  runtime::Runtime local{runtime::RuntimeOptions{1, {}}};
  const auto profile = fake_profile("x", "sqlserver");
  auto session = run([&]() { return connector->open_session(profile); });
  ASSERT_TRUE(session.has_value());
  runtime::testing::block_on(local, [&]() { return bare.register_session("x", *session); });
  auto answer = runtime::testing::block_on(local, [&]() { return bare.load_table_metadata("x", false); });
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().code(), ErrorCode::sql_unsupported_engine);
}

}  // namespace
}  // namespace ondrel::connections::testing
