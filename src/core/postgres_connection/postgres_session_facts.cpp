#include "core/postgres_connection/postgres_session_facts.hpp"

#include <charconv>
#include <utility>
#include <vector>

#include "core/postgres_connection/postgres_connect_error.hpp"

namespace ondrel::postgres_connection {
namespace {

std::optional<std::int32_t> parse_pid(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::int64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::optional<PostgresSessionFacts> parse_postgres_session_row(const pgwire::QueryResult& result) {
  for (const auto& statement : result.statements) {
    if (statement.rows.empty() || statement.rows.column_count() < 5) continue;
    std::optional<std::string_view> cells[5];
    for (std::size_t i = 0; i < 5; ++i) {
      cells[i] = statement.rows.cell(0, i);
      if (!cells[i]) return std::nullopt;
    }
    const auto pid = parse_pid(*cells[3]);
    if (!pid) return std::nullopt;
    return PostgresSessionFacts{std::string(*cells[0]), std::string(*cells[1]), std::string(*cells[2]), *pid,
                                std::string(*cells[4])};
  }
  return std::nullopt;
}

asio::awaitable<Expected<PostgresSessionFacts, AppError>> prepare_postgres_session(pgwire::Connection& client,
                                                                                    bool read_only, Limits limits) {
  std::vector<pgwire::Request> requests;
  if (read_only) requests.push_back(pgwire::Request::simple(std::string(kReadOnlyDefaultSql)));
  requests.push_back(pgwire::Request::simple(std::string(kSessionFactsSql)));
  auto answers = co_await client.pipeline(std::move(requests), limits);
  if (!answers) co_return Unexpected(classify_postgres_connect_error(answers.error()));
  if (read_only && !answers->front()) {
    co_return Unexpected(AppError::for_engine(AppError::of(ErrorCode::sql_execution_failed), "postgresql"));
  }
  const auto& facts = answers->back();
  if (!facts) co_return Unexpected(classify_postgres_connect_error(facts.error()));
  auto parsed = parse_postgres_session_row(*facts);
  if (!parsed) co_return Unexpected(AppError::of(ErrorCode::connection_unavailable));
  co_return std::move(*parsed);
}

}  // namespace ondrel::postgres_connection
