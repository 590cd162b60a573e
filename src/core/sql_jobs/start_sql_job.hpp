#pragma once
// Starting the run of a prepared plan: the plan must be current and belong to the editor's live
// connection, the connection may run it, risky statements must be approved and every parameter
// needs a value. Then the run is recorded as unconfirmed in the query history, registered under a
// fresh job id and spawned; the answer comes at once, the results follow as run messages.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "base/expected.hpp"
#include "contracts/error.hpp"
#include "contracts/json_reader.hpp"
#include "core/sql_jobs/sql_run_job.hpp"
#include "core/sql_parameters/parameter_values.hpp"

namespace ondrel::sql_jobs {

inline constexpr std::size_t kBatchPermits = 3;

// The argument "request" of "start_sql_query" (also read as a five-element array).
struct ExecuteSqlRequest {
  std::string plan_id;
  bool approved = false;
  std::optional<std::uint64_t> max_rows;
  std::optional<std::uint32_t> batch_size;
  std::vector<sql_parameters::SqlParameterValue> parameters;

  static json::Read<ExecuteSqlRequest> from_json(const Json& value);
};

// {"protocolVersion": 2, "jobId", "generation", "editorId", "profileId"}
struct SqlQueryStarted {
  std::string job_id;
  std::string generation;
  std::string editor_id;
  std::string profile_id;
  Json to_json() const;
};

// The rows per batch the page asked for, snapped down to 250, 500, 1000, 2000 or 5000 (250 at the
// least); 1000 when it asked for none.
std::uint32_t snapped_batch_size(std::optional<std::uint32_t> requested) noexcept;

// One statement trimmed; several each trimmed, ended by ";" where they lack one, one per line.
std::string history_sql_text(const std::vector<sql_plans::SqlPlanStatement>& statements);

// Failures before the plan is taken (it is unknown, SQL work is paused, the store or profile cannot
// be read, the engine runs no SQL) leave the plan for a later start; every later one has used it up.
asio::awaitable<Expected<SqlQueryStarted, AppError>> start_sql_job(ExecuteSqlRequest request, sql_run::SqlEventSink sink,
                                                                    SqlJobServices services);

}  // namespace ondrel::sql_jobs
