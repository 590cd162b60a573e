#pragma once
// Catalog requests on a SQL Server session: each runs under the catalog deadline (the default of
// its `deadline`), and a request
// that overran or failed is followed, still under the session's locks, by the step that brings the
// client back in step (an attention signal and the probe after an overrun, the probe after a
// failure). A client that cannot be brought back takes its session out of service.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <asio/awaitable.hpp>

#include "base/expected.hpp"
#include "base/limits.hpp"
#include "contracts/error.hpp"
#include "core/sqlserver/sqlserver_queries.hpp"

namespace ondrel::sqlserver {

// Marks the session that owns the client as unusable; the registry drops it at its next lookup.
using MarkUnusable = std::function<void()>;

// 15 seconds times the settings' timeout multiplier (0 counting as 1, at most 4), from now.
Deadline catalog_deadline();

// The recovery rule after a request on `client` ended without rows: `overran` (its deadline passed
// or it was cancelled) resynchronises, any other failure probes; a client that does not come back
// is marked. Answers whether the client is in step.
asio::awaitable<bool> recover_sqlserver_client(quorvane::TdsClient& client, bool overran, const MarkUnusable& mark);

// Server errors 229, 230, 262 and 916 (missing permissions): connection_authorization_failed;
// every other failure: metadata_query_failed "Ondrel could not load table metadata.".
AppError sqlserver_metadata_error(const quorvane::TdsError& error);

// The rows of the first result set, or the catalog error (an overrun is metadata_query_failed).
asio::awaitable<Expected<Rows, AppError>> run_sqlserver_catalog_query(quorvane::TdsClient& client,
                                                                      const MarkUnusable& mark, std::string sql,
                                                                      std::vector<quorvane::TdsColumnData> params,
                                                                      Deadline deadline = catalog_deadline());

// The same without parameters, leaving the wording of a failure to the caller.
struct CatalogTimedOut {};
using CatalogOutcome = std::variant<Rows, CatalogTimedOut, quorvane::TdsError>;
asio::awaitable<CatalogOutcome> run_sqlserver_catalog_query_then_probe(quorvane::TdsClient& client,
                                                                       const MarkUnusable& mark, std::string sql,
                                                                       Deadline deadline = catalog_deadline());

// The rows; none when the server refused the statement (any server error); the catalog error
// metadata_query_failed for an overrun or any other failure.
asio::awaitable<Expected<std::optional<Rows>, AppError>> run_sqlserver_catalog_rows_then_probe(
    quorvane::TdsClient& client, const MarkUnusable& mark, std::string sql,
    std::vector<quorvane::TdsColumnData> params, Deadline deadline = catalog_deadline());

// The cell's text, or metadata_query_failed when the column is missing or NULL.
Expected<std::string, AppError> required_sqlserver_cell_text(const quorvane::TdsRow& row, std::size_t index);

}  // namespace ondrel::sqlserver
