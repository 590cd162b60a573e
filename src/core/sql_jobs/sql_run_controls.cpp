#include "core/sql_jobs/sql_run_controls.hpp"

namespace ondrel::sql_jobs {

using connections::RunState;

json::Read<AckSqlQueryBatchRequest> AckSqlQueryBatchRequest::from_json(const Json& value) {
  return json::read_record<AckSqlQueryBatchRequest>(value, "struct AckSqlQueryBatchRequest", 6,
                                                    [](json::RecordReader& r, AckSqlQueryBatchRequest& out) {
                                                      r.optional("protocolVersion", out.protocol_version);
                                                      r.required("jobId", out.job_id);
                                                      r.required("generation", out.generation);
                                                      r.optional("statementId", out.statement_id);
                                                      r.optional("resultSetId", out.result_set_id);
                                                      r.required("sequence", out.sequence);
                                                    });
}

json::Read<CancelSqlRequest> CancelSqlRequest::from_json(const Json& value) {
  return json::read_record<CancelSqlRequest>(value, "struct CancelSqlRequest", 2,
                                             [](json::RecordReader& r, CancelSqlRequest& out) {
                                               r.required("jobId", out.job_id);
                                               r.required("generation", out.generation);
                                             });
}

Json CancelSqlAnswer::to_json() const {
  Json out = Json::object();
  out["running"] = running;
  return out;
}

asio::awaitable<void> acknowledge_sql_batch(connections::ConnectionManager& manager, AckSqlQueryBatchRequest request) {
  auto handle = co_await manager.find_sql_job(request.job_id);
  if (!handle || handle->session_id() != request.generation || handle->batch_window().is_closed()) co_return;
  (void)co_await handle->acknowledge_batch(request.sequence);
}

asio::awaitable<CancelSqlAnswer> cancel_sql_run(connections::ConnectionManager& manager, CancelSqlRequest request) {
  auto handle = co_await manager.find_sql_job(request.job_id);
  if (!handle || handle->session_id() != request.generation) co_return CancelSqlAnswer{false};
  if (co_await handle->request_cancel()) {
    // An executor waiting for a permit wakes at once and stops streaming.
    handle->batch_window().close();
    co_return CancelSqlAnswer{true};
  }
  co_return CancelSqlAnswer{!connections::run_has_ended(co_await handle->run_state())};
}

}  // namespace ondrel::sql_jobs
