// The editor's session settings without a server: when a statement is due, what it says, and a
// refused SET reaching the caller with the server's words.

#include <gtest/gtest.h>

#include "../connections/manager_test_support.hpp"
#include "core/postgres_connection/postgres_editor_defaults.hpp"
#include "core/postgres_sql/search_path_statement.hpp"

namespace ondrel::postgres_connection {
namespace {

using connections::SessionSettingState;

TEST(PostgresEditorDefaults, AStatementIsDueOnlyWhenChangedOrAppliedInATransactionSinceLeft) {
  const std::string reset = "RESET";
  const std::optional<std::string> none;
  const std::optional<std::string> a = std::string("SET a");
  const std::optional<std::string> b = std::string("SET b");
  struct Case {
    const char* name;
    SessionSettingState state;
    std::optional<std::string> requested;
    bool in_transaction;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"default, nothing asked", {}, none, false, std::nullopt},
      {"default, asked", {}, a, false, a},
      {"default, reset inside a transaction, now outside", {std::nullopt, true}, none, false, reset},
      {"default, reset inside, still inside", {std::nullopt, true}, none, true, std::nullopt},
      {"same", {a, false}, a, false, std::nullopt},
      {"same, applied inside, now outside", {a, true}, a, false, a},
      {"same, applied inside, still inside", {a, true}, a, true, std::nullopt},
      {"changed", {a, false}, b, false, b},
      {"removed", {a, false}, none, true, reset},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(setting_statement_to_send(c.state, c.requested, reset, c.in_transaction), c.expected) << c.name;
  }
  EXPECT_EQ(record_applied_setting("SET a", reset, true), (SessionSettingState{a, true}));
  EXPECT_EQ(record_applied_setting(reset, reset, false), (SessionSettingState{std::nullopt, false}));
}

TEST(PostgresEditorDefaults, TimeoutsAreWholeMillisecondsBetweenOneAndTheServersLargest) {
  using namespace std::chrono;
  const std::pair<nanoseconds, const char*> cases[] = {
      {microseconds(500), "SET statement_timeout = 1"},
      {milliseconds(1500), "SET statement_timeout = 1500"},
      {seconds(30), "SET statement_timeout = 30000"},
      {hours(24 * 30), "SET statement_timeout = 2147483647"},
      {nanoseconds::max(), "SET statement_timeout = 2147483647"},
  };
  for (const auto& [limit, text] : cases) EXPECT_EQ(statement_timeout_statement(limit), text);
}

TEST(PostgresEditorDefaults, TheSearchPathPutsTheDefaultFirstAndQuotesEveryNameButPublic) {
  const std::vector<std::string> schemas = {"analytics", "public", "we\"ird", "zed"};
  struct Case {
    std::optional<std::string> default_schema;
    const char* expected;
  };
  const Case cases[] = {
      {std::nullopt, R"(SET search_path TO "$user", public, "analytics", "we""ird", "zed")"},
      {std::string("public"), R"(SET search_path TO "public", "$user", "analytics", "we""ird", "zed")"},
      {std::string("zed"), R"(SET search_path TO "zed", "$user", public, "analytics", "we""ird")"},
  };
  for (const auto& c : cases) EXPECT_EQ(postgres_sql::build_search_path_statement(schemas, c.default_schema), c.expected);
}

using PostgresEditorDefaultsOnASession = connections::testing::ManagerTest;

TEST_F(PostgresEditorDefaultsOnASession, ARefusedSetFailsWithTheServersMessageAndIsSentAgainNextTime) {
  const auto profile = connections::testing::fake_profile("pg", "postgresql");
  auto opened = run([&]() { return connector->open_session(profile); });
  ASSERT_TRUE(opened.has_value());
  auto session = std::get<std::shared_ptr<connections::DatabaseSession>>(opened->payload());
  auto backend = connector->backend(session->id());
  auto apply = [&]() {
    return run([&]() {
      return apply_postgres_editor_defaults(*session, std::nullopt, std::chrono::seconds(5), std::nullopt);
    });
  };

  // The schema list and the search path pass; the timeout is refused.
  backend->script({connections::testing::Reply::ok, connections::testing::Reply::ok,
                   connections::testing::Reply::database_error});
  auto refused = apply();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code(), ErrorCode::sql_execution_failed);
  EXPECT_EQ(refused.error().message(), connections::testing::kFakeDatabaseError);
  EXPECT_FALSE(session->statement_timeout_state().get().applied.has_value());
  EXPECT_TRUE(session->search_path_state().get().applied.has_value());

  ASSERT_TRUE(apply().has_value());
  const auto sent = backend->statements();
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[1], R"(SET search_path TO "$user", public)");
  EXPECT_EQ(sent[2], "SET statement_timeout = 5000");
  EXPECT_EQ(sent[3], std::string(kSchemaListSql));
  EXPECT_EQ(sent[4], "SET statement_timeout = 5000");

  // In a failed transaction nothing can be set and nothing is sent.
  ASSERT_TRUE(run([&]() {
    return apply_postgres_editor_defaults(*session, std::string("x"), std::nullopt,
                                          connections::SqlTransactionStatus::failed_transaction);
  }).has_value());
  EXPECT_EQ(backend->statements().size(), 5u);
}

}  // namespace
}  // namespace ondrel::postgres_connection
