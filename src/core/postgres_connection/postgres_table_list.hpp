#pragma once
// The schemas and tables of a PostgreSQL session's database for the object tree: every schema but
// the system, toast and temporary ones, each with its ordinary and partitioned tables (partitions
// themselves left out), schemas without tables included.

#include <string_view>

#include <asio/awaitable.hpp>

#include "base/expected.hpp"
#include "base/limits.hpp"
#include "contracts/error.hpp"
#include "core/connections/catalog_schemas.hpp"
#include "core/connections/postgres_session.hpp"
#include "pgwire/error.hpp"

namespace ondrel::postgres_connection {

inline constexpr std::string_view kTableListSql =
    "\nSELECT namespace.nspname, relation.relname, relation.relkind::text\n"
    "FROM pg_catalog.pg_namespace AS namespace\n"
    "LEFT JOIN pg_catalog.pg_class AS relation\n"
    "  ON namespace.oid = relation.relnamespace\n"
    " AND relation.relkind IN ('r', 'p')\n"
    " AND NOT relation.relispartition\n"
    "WHERE namespace.nspname <> 'pg_catalog'\n"
    "  AND namespace.nspname <> 'information_schema'\n"
    "  AND namespace.nspname NOT LIKE 'pg_toast%'\n"
    "  AND namespace.nspname NOT LIKE 'pg_temp%'\n"
    "ORDER BY namespace.nspname, relation.relname\n";

// metadata_query_failed: "The connected role is not allowed to read this part of the catalog."
// for SQLSTATE 42501, "Ondrel could not load table metadata." for anything else.
AppError postgres_catalog_error(const pgwire::Error& error);

// Runs the listing on the session's own client within `limits` and builds the list stamped with
// the session's profile and generation.
asio::awaitable<Expected<connections::CatalogSchemas, AppError>> list_postgres_tables(
    connections::DatabaseSession& session, Limits limits);

}  // namespace ondrel::postgres_connection
