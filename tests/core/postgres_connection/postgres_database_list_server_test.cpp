// The connection dialog's database list on the real server: the candidates tried in order, the
// first that connects answers, every failure answers the last one's error.

#include <mutex>

#include "core/postgres_connection/postgres_database_list.hpp"
#include "postgres_session_test_support.hpp"

namespace ondrel::postgres_connection::testing {
namespace {

using PostgresDatabaseList = RealPostgresManagerTest;

// Connects to the test server with the request's database, except the refused ones, and records
// what each attempt asked for.
struct RecordingConnect {
  PostgresServer pg;
  std::vector<std::string> refused;
  std::mutex mutex;
  std::vector<std::string> attempts;  // "database timeout read-only"

  PostgresRequestConnect function() {
    return [this](profiles::PostgresConnectionRequest request,
                  bool read_only) -> asio::awaitable<Expected<std::unique_ptr<pgwire::Connection>, AppError>> {
      {
        std::lock_guard lock(mutex);
        attempts.push_back(request.database + " " + std::to_string(request.connectTimeoutSeconds) +
                           (read_only ? " ro" : " rw"));
      }
      if (std::find(refused.begin(), refused.end(), request.database) != refused.end()) {
        co_return Unexpected(AppError(ErrorCode::connection_authorization_failed,
                                      "refused " + request.database));
      }
      PostgresServer target = pg;
      target.database = request.database;
      auto executor = co_await asio::this_coro::executor;
      auto connection = co_await ondrel::testing::open_test_postgres(target, executor);
      if (!connection) co_return Unexpected(AppError::of(ErrorCode::connection_unavailable));
      co_return std::move(connection);
    };
  }
};

profiles::PostgresConnectionRequest request_for(const std::string& database, std::uint8_t timeout) {
  profiles::PostgresConnectionRequest request;
  request.database = database;
  request.connectTimeoutSeconds = timeout;
  return request;
}

TEST_F(PostgresDatabaseList, ServerListAnswersFromTheFirstCandidateThatConnects) {
  ONDREL_REQUIRE_POSTGRES(pg);
  RecordingConnect connect{pg, {}, {}, {}};
  const auto request = request_for("  " + pg.database + " ", 30);
  const auto function = connect.function();
  auto names = run([&]() { return list_postgres_databases(request, 1, function); });
  ASSERT_TRUE(names.has_value()) << names.error().message();
  EXPECT_NE(std::find(names->begin(), names->end(), pg.database), names->end());
  EXPECT_NE(std::find(names->begin(), names->end(), "postgres"), names->end());
  EXPECT_EQ(std::find(names->begin(), names->end(), "template1"), names->end());  // a template
  EXPECT_TRUE(std::is_sorted(names->begin(), names->end()));
  EXPECT_EQ(connect.attempts, std::vector<std::string>{"postgres 3 ro"});
}

TEST_F(PostgresDatabaseList, ServerListFallsBackToTheRequestedDatabase) {
  ONDREL_REQUIRE_POSTGRES(pg);
  RecordingConnect connect{pg, {"postgres", "template1"}, {}, {}};
  const auto request = request_for(pg.database, 2);
  const auto function = connect.function();
  auto names = run([&]() { return list_postgres_databases(request, 4, function); });
  ASSERT_TRUE(names.has_value()) << names.error().message();
  EXPECT_NE(std::find(names->begin(), names->end(), pg.database), names->end());
  EXPECT_EQ(connect.attempts, (std::vector<std::string>{"postgres 2 ro", "template1 2 ro", pg.database + " 2 ro"}));
}

TEST_F(PostgresDatabaseList, EveryCandidateFailingAnswersTheLastError) {
  ONDREL_REQUIRE_POSTGRES(pg);
  RecordingConnect connect{pg, {"postgres", "template1", "Postgres"}, {}, {}};
  const auto request = request_for("Postgres", 30);
  const auto function = connect.function();
  auto failed = run([&]() { return list_postgres_databases(request, 4, function); });
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), "refused Postgres");
  EXPECT_EQ(connect.attempts, (std::vector<std::string>{"postgres 12 ro", "template1 12 ro", "Postgres 12 ro"}));

  // A requested name equal to a fixed candidate is not tried twice.
  RecordingConnect twice{pg, {"postgres", "template1"}, {}, {}};
  const auto fixed_name = request_for("template1", 0);
  const auto twice_function = twice.function();
  auto refused = run([&]() { return list_postgres_databases(fixed_name, 0, twice_function); });
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "refused template1");
  EXPECT_EQ(twice.attempts, (std::vector<std::string>{"postgres 0 ro", "template1 0 ro"}));
}

TEST(PostgresDatabaseCandidates, FixedNamesFirstAndTheConnectTimeoutCapped) {
  EXPECT_EQ(list_database_candidates(""), (std::vector<std::string>{"postgres", "template1"}));
  EXPECT_EQ(list_database_candidates(" sales "), (std::vector<std::string>{"postgres", "template1", "sales"}));
  EXPECT_EQ(list_database_candidates("postgres"), (std::vector<std::string>{"postgres", "template1"}));
  EXPECT_EQ(list_database_candidates("POSTGRES"), (std::vector<std::string>{"postgres", "template1", "POSTGRES"}));
  const std::tuple<int, int, int> caps[] = {{2, 1, 2}, {30, 1, 3}, {30, 0, 3}, {30, 4, 12}, {30, 7, 12}, {8, 2, 6}};
  for (const auto& [seconds, multiplier, expected] : caps) {
    EXPECT_EQ(capped_listing_connect_timeout(static_cast<std::uint8_t>(seconds), multiplier), expected)
        << seconds << " x" << multiplier;
  }
}

}  // namespace
}  // namespace ondrel::postgres_connection::testing
