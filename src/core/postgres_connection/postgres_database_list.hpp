#pragma once
// The databases a server offers, for the connection dialog's picker: read over a short-lived
// read-only connection made with the settings being edited, trying the databases every server
// has before the one the user typed.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>

#include "base/expected.hpp"
#include "contracts/error.hpp"
#include "core/profiles/saved_profile.hpp"
#include "pgwire/connection.hpp"

namespace ondrel::postgres_connection {

inline constexpr std::string_view kDatabaseListSql =
    "\nSELECT pg_catalog.pg_database.datname\n"
    "FROM pg_catalog.pg_database\n"
    "WHERE pg_catalog.pg_database.datallowconn\n"
    "  AND NOT pg_catalog.pg_database.datistemplate\n"
    "ORDER BY pg_catalog.pg_database.datname\n";

// "postgres", "template1", then the trimmed requested name unless it is empty or one of those
// two (compared exactly).
std::vector<std::string> list_database_candidates(std::string_view requested);

// The connect timeout of one listing attempt: the profile's own, at most 3 seconds times the
// timeout multiplier (0 counts as 1, above 4 as 4).
std::uint8_t capped_listing_connect_timeout(std::uint8_t seconds, int multiplier) noexcept;

// Connects the request's settings (secret, tunnel, sign-in token, address race), read-only when
// asked; the error is already worded for PostgreSQL.
using PostgresRequestConnect = std::function<asio::awaitable<Expected<std::unique_ptr<pgwire::Connection>, AppError>>(
    profiles::PostgresConnectionRequest request, bool read_only)>;

// Tries each candidate in turn over its own read-only connection, closed afterwards, and answers
// the first list read; every candidate failing answers the last one's error.
asio::awaitable<Expected<std::vector<std::string>, AppError>> list_postgres_databases(
    const profiles::PostgresConnectionRequest& request, int multiplier, const PostgresRequestConnect& connect);

}  // namespace ondrel::postgres_connection
