#pragma once
// Sending SQL on a SQL Server client and bringing a client back in step after a request that was
// stopped or failed. The caller holds the client exclusively (its session's locks) for the whole
// call, recovery included.

#include <chrono>
#include <span>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "base/limits.hpp"
#include "quorvane/client/tds_client.hpp"

namespace ondrel::sqlserver {

using Rows = std::vector<quorvane::TdsRow>;
using ResultSets = std::vector<Rows>;

inline constexpr std::chrono::seconds kProbeLimit{5};
inline constexpr std::chrono::seconds kCancelLimit{5};
inline constexpr const char* kSyncProbeSql = "SELECT 1 AS ondrel_sync";

// The text as one sp_executesql call (also without parameters) with @P1, @P2, ... bound in order;
// the rows of the first result set (none: an empty list). Later result sets are read and dropped,
// so the client is at the end of the response. Errors of the client, unchanged.
asio::awaitable<quorvane::TdsResult<Rows>> run_sqlserver_query(quorvane::TdsClient& client, std::string sql,
                                                               std::span<const quorvane::TdsColumnData> params,
                                                               Limits limits);

// The text as one plain SQL batch; every result set in the order the server sent them.
asio::awaitable<quorvane::TdsResult<ResultSets>> run_sqlserver_batch(quorvane::TdsClient& client, std::string sql,
                                                                     Limits limits);

// "SELECT 1 AS ondrel_sync" as a batch: true exactly when the answer is one result set holding one
// row whose first value is the whole number 1.
asio::awaitable<quorvane::TdsResult<bool>> run_sqlserver_sync_probe(quorvane::TdsClient& client, Limits limits);

// The probe within 5 seconds; a timeout or an error counts as out of step.
asio::awaitable<bool> probe_sqlserver_sync(quorvane::TdsClient& client);

// After an abandoned request: an attention signal that reads away the rest of the response (5
// seconds), then the probe (another 5 seconds). True when the client is in step again.
asio::awaitable<bool> resync_sqlserver_client(quorvane::TdsClient& client);

// The request behind `limits` was stopped by them rather than failing on its own.
inline bool stopped_by(const Limits& limits) { return limits.deadline.expired() || limits.cancel.is_cancelled(); }

}  // namespace ondrel::sqlserver
