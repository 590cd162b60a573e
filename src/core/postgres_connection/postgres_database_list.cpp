#include "core/postgres_connection/postgres_database_list.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/utf8.hpp"
#include "core/postgres_sql/text_columns.hpp"
#include "core/runtime/deadline.hpp"

namespace ondrel::postgres_connection {
namespace {

constexpr auto kListingLimit = std::chrono::seconds(15);
constexpr auto kGoodbyeLimit = std::chrono::seconds(2);

AppError statement_failed() {
  return AppError::for_engine(AppError::of(ErrorCode::sql_execution_failed), "postgresql");
}

// Says goodbye within a short limit, and drops the link when the server does not take it.
asio::awaitable<void> close_listing_connection(std::unique_ptr<pgwire::Connection> connection) {
  auto goodbye = connection->close();
  auto said = co_await runtime::with_deadline(Deadline::after(kGoodbyeLimit), std::move(goodbye));
  if (!said) connection->abort();
}

asio::awaitable<Expected<std::vector<std::string>, AppError>> read_database_names(pgwire::Connection& connection,
                                                                                   int multiplier) {
  Limits limits = Limits::until(runtime::command_deadline(kListingLimit, multiplier));
  auto result = co_await connection.simple_query(kDatabaseListSql, std::move(limits));
  if (!result || result->statements.size() != 1) co_return Unexpected(statement_failed());
  auto names = postgres_sql::collect_first_column_texts(result->statements.front());
  if (!names) co_return Unexpected(statement_failed());
  co_return std::move(*names);
}

}  // namespace

std::vector<std::string> list_database_candidates(std::string_view requested) {
  std::vector<std::string> candidates{"postgres", "template1"};
  const std::string_view trimmed = utf8::trim_white_space(requested);
  if (!trimmed.empty() && trimmed != "postgres" && trimmed != "template1") candidates.emplace_back(trimmed);
  return candidates;
}

std::uint8_t capped_listing_connect_timeout(std::uint8_t seconds, int multiplier) noexcept {
  const int effective = std::clamp(multiplier == 0 ? 1 : multiplier, 1, 4);
  return static_cast<std::uint8_t>(std::min<int>(seconds, 3 * effective));
}

asio::awaitable<Expected<std::vector<std::string>, AppError>> list_postgres_databases(
    const profiles::PostgresConnectionRequest& request, int multiplier, const PostgresRequestConnect& connect) {
  std::optional<AppError> last_error;
  for (auto& candidate : list_database_candidates(request.database)) {
    profiles::PostgresConnectionRequest attempt = request;
    attempt.database = std::move(candidate);
    attempt.connectTimeoutSeconds = capped_listing_connect_timeout(attempt.connectTimeoutSeconds, multiplier);
    auto connected = co_await connect(std::move(attempt), true);
    if (!connected) {
      last_error = std::move(connected).error();
      continue;
    }
    auto connection = std::move(*connected);
    auto names = co_await read_database_names(*connection, multiplier);
    co_await close_listing_connection(std::move(connection));
    if (names) co_return std::move(*names);
    last_error = std::move(names).error();
  }
  co_return Unexpected(std::move(*last_error));
}

}  // namespace ondrel::postgres_connection
