#pragma once
// The two requests a new PostgreSQL connection answers before it becomes a session: the
// read-only default (for a read-only session) and the query that says who and where the session
// is. Both go out in one write, so they cost one round trip together.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>

#include "base/expected.hpp"
#include "base/limits.hpp"
#include "contracts/error.hpp"
#include "pgwire/connection.hpp"

namespace ondrel::postgres_connection {

inline constexpr std::string_view kReadOnlyDefaultSql = "SET default_transaction_read_only = on";
inline constexpr std::string_view kSessionFactsSql =
    "SELECT current_setting('server_version'), current_user, current_database(), activity.pid, "
    "activity.backend_start::text FROM pg_catalog.pg_stat_activity AS activity WHERE activity.pid = "
    "pg_catalog.pg_backend_pid()";

struct PostgresSessionFacts {
  std::string server_version;
  std::string user;
  std::string database;
  std::int32_t backend_pid = 0;
  std::string backend_start;  // the server's own text: with the pid it recognises the backend later
};

// The session-facts query's first row, or none when it has no row, a NULL or a pid that is not a
// 32-bit decimal integer.
std::optional<PostgresSessionFacts> parse_postgres_session_row(const pgwire::QueryResult& result);

// Sends the read-only default (only when `read_only`) and the session-facts query together and
// waits for both. A refused read-only default wins over anything the facts query says:
// sql_execution_failed with PostgreSQL's wording (the server's text is dropped). A failed facts
// query is classified as a connect failure; an unusable row is connection_unavailable.
asio::awaitable<Expected<PostgresSessionFacts, AppError>> prepare_postgres_session(pgwire::Connection& client,
                                                                                    bool read_only, Limits limits);

}  // namespace ondrel::postgres_connection
