#pragma once
// The page's two handles on a running job: acknowledging a batch it has received, which lets one
// more batch out, and cancelling the run. Neither touches the database: a cancel marks the run and
// wakes its executor, which cancels on its engine.

#include <cstdint>
#include <optional>
#include <string>

#include <asio/awaitable.hpp>

#include "contracts/json_reader.hpp"
#include "core/connections/connection_manager.hpp"

namespace ondrel::sql_jobs {

// The argument "request" of "ack_sql_query_batch" (also read as a six-element array). Only the job
// id, generation and sequence are used; the rest is the page's own bookkeeping.
struct AckSqlQueryBatchRequest {
  std::optional<std::uint16_t> protocol_version;
  std::string job_id;
  std::string generation;
  std::optional<std::string> statement_id;
  std::optional<std::string> result_set_id;
  std::uint64_t sequence = 0;

  static json::Read<AckSqlQueryBatchRequest> from_json(const Json& value);
};

// The argument "request" of "cancel_sql" (also read as a two-element array).
struct CancelSqlRequest {
  std::string job_id;
  std::string generation;

  static json::Read<CancelSqlRequest> from_json(const Json& value);
};

// Gives the batch's permit back when the sequence was sent and not yet acknowledged; a job that is
// gone, another generation, a closed window or an unknown sequence change nothing.
asio::awaitable<void> acknowledge_sql_batch(connections::ConnectionManager& manager, AckSqlQueryBatchRequest request);

// {"running": bool}
struct CancelSqlAnswer {
  bool running = false;
  Json to_json() const;
};

// Asks the run to stop and closes its batch window. Running: the job has not ended yet.
asio::awaitable<CancelSqlAnswer> cancel_sql_run(connections::ConnectionManager& manager, CancelSqlRequest request);

}  // namespace ondrel::sql_jobs
