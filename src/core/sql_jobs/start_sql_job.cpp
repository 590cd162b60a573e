#include "core/sql_jobs/start_sql_job.hpp"

#include "base/status_macros.hpp"
#include "base/utf8.hpp"
#include "contracts/engine_capabilities.hpp"
#include "core/connections/connection_manager.hpp"
#include "core/profiles/profile_loading.hpp"
#include "core/query_history/query_run_records.hpp"
#include "core/runtime/runtime.hpp"
#include "core/runtime/work_locks.hpp"
#include "core/store/profile_store_state.hpp"
#include "platform/random_uuid.hpp"

namespace ondrel::sql_jobs {

using connections::RunState;

namespace {

AppError plan_expired() { return AppError::of(ErrorCode::sql_plan_expired); }

bool runs_sql(const std::string& engine) {
  const auto* capabilities = find_engine_capabilities(engine);
  return capabilities != nullptr && capabilities->supports(EngineFeature::sqlExecution);
}

asio::awaitable<Expected<profiles::SavedProfile, AppError>> load_profile(const store::ProfileStoreState& state,
                                                                          std::string profile_id) {
  const store::ProfileStoreState* reachable = &state;
  // Waits on the blocking pool while the store is still opening.
  auto body = [reachable, profile_id = std::move(profile_id)]() -> Expected<profiles::SavedProfile, AppError> {
    return reachable->with_store([&](store::ProfileStore& store) { return profiles::load_profile(store, profile_id); });
  };
  co_return co_await runtime::run_store_work(std::move(body));
}

// Whether the start's history row was stored; false on any failure.
asio::awaitable<bool> record_start(const store::ProfileStoreState& state, query_history::QueryRunStart start) {
  auto body = [start = std::move(start)](store::ProfileStore& store) { return query_history::record_query_run_start(store, start); };
  co_return co_await write_history(&state, std::move(body));
}

}  // namespace

json::Read<ExecuteSqlRequest> ExecuteSqlRequest::from_json(const Json& value) {
  return json::read_record<ExecuteSqlRequest>(value, "struct ExecuteSqlRequest", 5,
                                              [](json::RecordReader& r, ExecuteSqlRequest& out) {
                                                r.required("planId", out.plan_id);
                                                r.required("approved", out.approved);
                                                r.optional("maxRows", out.max_rows);
                                                r.optional("batchSize", out.batch_size);
                                                r.absent_or("parameters", out.parameters);
                                              });
}

Json SqlQueryStarted::to_json() const {
  Json out = Json::object();
  out["protocolVersion"] = sql_run::kSqlRunProtocolVersion;
  out["jobId"] = job_id;
  out["generation"] = generation;
  out["editorId"] = editor_id;
  out["profileId"] = profile_id;
  return out;
}

std::uint32_t snapped_batch_size(std::optional<std::uint32_t> requested) noexcept {
  if (!requested) return 1000;
  if (*requested >= 5000) return 5000;
  if (*requested >= 2000) return 2000;
  if (*requested >= 1000) return 1000;
  if (*requested >= 500) return 500;
  return 250;
}

std::string history_sql_text(const std::vector<sql_plans::SqlPlanStatement>& statements) {
  if (statements.size() == 1) return std::string(utf8::trim_white_space(statements.front().sql));
  std::string text;
  for (const auto& statement : statements) {
    if (!text.empty()) text += '\n';
    const std::string_view trimmed = utf8::trim_white_space(statement.sql);
    text += trimmed;
    if (!trimmed.ends_with(';')) text += ';';
  }
  return text;
}

asio::awaitable<Expected<SqlQueryStarted, AppError>> start_sql_job(ExecuteSqlRequest request, sql_run::SqlEventSink sink,
                                                                    SqlJobServices services) {
  auto& manager = *services.connections;

  // Steps up to the profile check leave the plan for a later start.
  auto plan_profile = co_await manager.sql_plan_profile(request.plan_id);
  if (!plan_profile) co_return Unexpected(plan_expired());
  std::vector<std::string> keys{*plan_profile};
  ONDREL_CO_ASSIGN_OR_RETURN(auto permit, co_await manager.shutdown_gate().begin_sql_work(std::move(keys), false));
  ONDREL_CO_ASSIGN_OR_RETURN(auto profile, co_await load_profile(*services.store, *plan_profile));
  if (!runs_sql(profile.engine)) co_return Unexpected(AppError::of(ErrorCode::sql_unsupported_engine));

  // From here on the plan is used up, whatever happens.
  auto taken = co_await manager.take_sql_plan(request.plan_id);
  if (!taken) co_return Unexpected(plan_expired());
  connections::SqlPlan plan = std::move(*taken);
  // Values are bound before the approval is looked at: a missing value is the first thing to fix.
  ONDREL_CO_RETURN_IF_ERROR(sql_parameters::bind_sql_parameter_values(plan.statements, request.parameters));
  if (plan.requires_confirmation && !request.approved) {
    co_return Unexpected(AppError::of(ErrorCode::sql_approval_required));
  }
  if (profile.id != plan.profile_id) co_return Unexpected(plan_expired());
  if (profile.locked) {
    for (const auto& statement : plan.statements) {
      if (statement.safety != sql_text::StatementSafety::ReadOnly) {
        co_return Unexpected(AppError::of(ErrorCode::connection_locked));
      }
    }
  }
  connections::EditorKey editor{plan.profile_id, plan.editor_id};
  ONDREL_CO_ASSIGN_OR_RETURN(auto found, co_await manager.check_editor_session(std::move(editor)));
  if (!found) {
    co_return Unexpected(
        AppError::with_constant(ErrorCode::connection_session_not_found, connections::kSessionGoneMessage));
  }
  connections::EditorSession session = std::move(*found);
  if (session.session_id() != plan.session_id || session.profile_id() != profile.id) {
    co_return Unexpected(plan_expired());
  }
  if (manager.sql_run_engine(session.engine()) == nullptr) {
    co_return Unexpected(AppError::of(ErrorCode::sql_unsupported_engine));
  }

  auto job_id = platform::random_uuid_v4();
  if (!job_id) co_return Unexpected(AppError::of(ErrorCode::sql_execution_failed));

  query_history::QueryRunStart start;
  start.job_id = *job_id;
  start.profile_id = plan.profile_id;
  start.editor_id = plan.editor_id;
  start.generation = plan.session_id;
  start.statement_count = plan.statements.size();
  start.sql_text = history_sql_text(plan.statements);
  const bool saved = co_await record_start(*services.store, std::move(start));
  emit_history_changed(services, plan.profile_id, saved);

  auto handle = std::make_shared<connections::SqlRunHandle>(plan.session_id, session, kBatchPermits, RunState::created);
  handle->set_batch_size(snapped_batch_size(request.batch_size));
  handle->set_max_rows(request.max_rows);
  handle->set_locked(profile.locked);
  handle->set_transaction_key(plan.editor_id, plan.session_id);
  // PostgreSQL has its own statement timeout on the server; the other engines time statements here.
  if (session.engine() != connections::EditorEngine::postgres && plan.statement_timeout) {
    handle->set_statement_timeout(*plan.statement_timeout);
  }
  handle->set_editor_had_no_transaction(
      !(co_await manager.open_transaction_status(plan.editor_id, plan.session_id)).has_value());

  co_await manager.register_sql_job(*job_id, handle);
  manager.record_use(plan.profile_id);

  SqlQueryStarted started{*job_id, plan.session_id, plan.editor_id, plan.profile_id};
  SqlRunJob job{*job_id, plan.session_id, plan.editor_id, plan.profile_id, std::move(plan), std::move(handle),
                std::move(sink)};
  services.runtime->spawn([job = std::move(job), services]() mutable -> asio::awaitable<void> {
    co_await run_sql_job(std::move(job), std::move(services));
  });
  permit.release();
  co_return started;
}

}  // namespace ondrel::sql_jobs
