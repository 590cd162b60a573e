#include "core/postgres_connection/postgres_editor_defaults.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/status_macros.hpp"
#include "core/postgres_connection/pgwire_session_client.hpp"
#include "core/postgres_sql/search_path_statement.hpp"
#include "core/postgres_sql/text_columns.hpp"

namespace ondrel::postgres_connection {
namespace {

constexpr auto kTransactionProbeLimit = std::chrono::seconds(3);

AppError refused(const pgwire::Error& error) {
  return AppError(ErrorCode::sql_execution_failed, statement_failure_of(error).message);
}

AppError missing_schema(const std::string& name) {
  return AppError(ErrorCode::sql_schema_not_found,
                  "Schema \"" + name + "\" no longer exists. Pick another schema for this editor.");
}

}  // namespace

std::optional<std::string> setting_statement_to_send(const connections::SessionSettingState& state,
                                                     const std::optional<std::string>& requested,
                                                     std::string_view reset, bool in_transaction) {
  const bool stale = !in_transaction && state.applied_in_transaction;
  if (!state.applied) {
    if (requested) return requested;
    if (stale) return std::string(reset);
    return std::nullopt;
  }
  if (!requested) return std::string(reset);
  if (*requested == *state.applied && !stale) return std::nullopt;
  return requested;
}

connections::SessionSettingState record_applied_setting(std::string sent, std::string_view reset,
                                                        bool in_transaction) {
  connections::SessionSettingState state;
  if (sent != reset) state.applied = std::move(sent);
  state.applied_in_transaction = in_transaction;
  return state;
}

std::string statement_timeout_statement(std::chrono::nanoseconds limit) {
  constexpr std::int64_t kLargest = 2147483647;
  const auto whole_seconds = std::chrono::duration_cast<std::chrono::seconds>(limit);
  const auto fraction_ms = std::chrono::duration_cast<std::chrono::milliseconds>(limit - whole_seconds);
  // Saturating: a limit of years still reads as the largest timeout, never a wrapped one.
  const std::int64_t seconds = whole_seconds.count();
  std::int64_t ms = seconds > kLargest / 1000 ? kLargest : seconds * 1000 + fraction_ms.count();
  ms = std::clamp<std::int64_t>(ms, 1, kLargest);
  return "SET statement_timeout = " + std::to_string(ms);
}

asio::awaitable<Expected<void, AppError>> apply_session_setting_if_changed(
    connections::DatabaseSession& session, connections::SessionSettingCell& cell,
    std::optional<std::string> requested, std::string_view reset, bool in_transaction) {
  // The lock is held only to read: the state is never locked while the server is asked.
  auto statement = setting_statement_to_send(cell.get(), requested, reset, in_transaction);
  if (!statement) co_return Expected<void, AppError>();
  std::string sql = *statement;
  Limits limits = Limits::within(kSettingStatementLimit);
  auto sent = co_await session.client().query(std::move(sql), std::move(limits));
  if (!sent) co_return Unexpected(refused(sent.error()));
  cell.set(record_applied_setting(std::move(*statement), reset, in_transaction));
  co_return Expected<void, AppError>();
}

asio::awaitable<Expected<void, AppError>> apply_postgres_editor_defaults(
    connections::DatabaseSession& session, std::optional<std::string> default_schema,
    std::optional<std::chrono::nanoseconds> statement_timeout,
    std::optional<connections::SqlTransactionStatus> transaction_status) {
  if (transaction_status == connections::SqlTransactionStatus::failed_transaction) {
    co_return Expected<void, AppError>();
  }
  const bool in_transaction = transaction_status.has_value();

  std::string list_sql(kSchemaListSql);
  Limits list_limits = Limits::within(kSettingStatementLimit);
  auto listed = co_await session.client().query(std::move(list_sql), std::move(list_limits));
  if (!listed) co_return Unexpected(refused(listed.error()));
  std::vector<std::string> schemas;
  if (!listed->statements.empty()) {
    const auto& rows = listed->statements.front().rows;
    for (std::size_t row = 0; row < rows.size(); ++row) {
      if (auto name = rows.cell(row, 0)) schemas.emplace_back(*name);
    }
  }
  if (default_schema && std::find(schemas.begin(), schemas.end(), *default_schema) == schemas.end()) {
    co_return Unexpected(missing_schema(*default_schema));
  }

  std::optional<std::string> search_path = postgres_sql::build_search_path_statement(schemas, default_schema);
  ONDREL_CO_RETURN_IF_ERROR(co_await apply_session_setting_if_changed(
      session, session.search_path_state(), std::move(search_path), kSearchPathResetSql, in_transaction));

  std::optional<std::string> timeout;
  if (statement_timeout) timeout = statement_timeout_statement(*statement_timeout);
  ONDREL_CO_RETURN_IF_ERROR(co_await apply_session_setting_if_changed(
      session, session.statement_timeout_state(), std::move(timeout), kStatementTimeoutResetSql, in_transaction));
  co_return Expected<void, AppError>();
}

asio::awaitable<bool> is_backend_transaction_idle(const connections::DatabaseSession& session) {
  auto* side = session.side_client();
  if (side == nullptr) co_return false;
  Limits limits = Limits::within(kTransactionProbeLimit);
  co_return co_await side->backend_transaction_idle(std::move(limits));
}

}  // namespace ondrel::postgres_connection
