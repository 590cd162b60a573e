#include "core/sqlserver/sqlserver_catalog_query.hpp"

#include "core/runtime/deadline.hpp"
#include "core/settings/process_settings.hpp"
#include "core/sqlserver/sqlserver_row_cells.hpp"

namespace ondrel::sqlserver {
namespace {

AppError metadata_failed() { return AppError::of(ErrorCode::metadata_query_failed); }

struct Attempt {
  quorvane::TdsResult<Rows> rows;
  bool overran = false;
};

// One request under the catalog deadline, then the recovery rule when it produced no rows.
asio::awaitable<Attempt> run_recovered(quorvane::TdsClient& client, const MarkUnusable& mark, std::string sql,
                                       const std::vector<quorvane::TdsColumnData>& params, Deadline deadline) {
  const Limits limits = Limits::until(deadline);
  auto rows = co_await run_sqlserver_query(client, std::move(sql), params, limits);
  Attempt attempt{std::move(rows), false};
  if (!attempt.rows) {
    attempt.overran = stopped_by(limits);
    co_await recover_sqlserver_client(client, attempt.overran, mark);
  }
  co_return attempt;
}

}  // namespace

Deadline catalog_deadline() {
  return runtime::command_deadline(std::chrono::seconds(15), settings::current_timeout_multiplier());
}

asio::awaitable<bool> recover_sqlserver_client(quorvane::TdsClient& client, bool overran, const MarkUnusable& mark) {
  bool in_step = false;
  if (overran) {
    in_step = co_await resync_sqlserver_client(client);
  } else {
    in_step = co_await probe_sqlserver_sync(client);
  }
  if (!in_step && mark) mark();
  co_return in_step;
}

AppError sqlserver_metadata_error(const quorvane::TdsError& error) {
  if (error.kind == quorvane::TdsErrorKind::Server) {
    const auto code = error.server.code;
    if (code == 229 || code == 230 || code == 262 || code == 916) {
      return AppError::of(ErrorCode::connection_authorization_failed);
    }
  }
  return metadata_failed();
}

asio::awaitable<Expected<Rows, AppError>> run_sqlserver_catalog_query(quorvane::TdsClient& client,
                                                                      const MarkUnusable& mark, std::string sql,
                                                                      std::vector<quorvane::TdsColumnData> params,
                                                                      Deadline deadline) {
  auto attempt = co_await run_recovered(client, mark, std::move(sql), params, deadline);
  if (attempt.rows) co_return std::move(*attempt.rows);
  if (attempt.overran) co_return Unexpected(metadata_failed());
  co_return Unexpected(sqlserver_metadata_error(attempt.rows.error()));
}

asio::awaitable<CatalogOutcome> run_sqlserver_catalog_query_then_probe(quorvane::TdsClient& client,
                                                                       const MarkUnusable& mark, std::string sql,
                                                                       Deadline deadline) {
  const std::vector<quorvane::TdsColumnData> no_params;
  auto attempt = co_await run_recovered(client, mark, std::move(sql), no_params, deadline);
  if (attempt.rows) co_return CatalogOutcome(std::move(*attempt.rows));
  if (attempt.overran) co_return CatalogOutcome(CatalogTimedOut{});
  co_return CatalogOutcome(std::move(attempt.rows).error());
}

asio::awaitable<Expected<std::optional<Rows>, AppError>> run_sqlserver_catalog_rows_then_probe(
    quorvane::TdsClient& client, const MarkUnusable& mark, std::string sql,
    std::vector<quorvane::TdsColumnData> params, Deadline deadline) {
  auto attempt = co_await run_recovered(client, mark, std::move(sql), params, deadline);
  if (attempt.rows) co_return std::optional<Rows>(std::move(*attempt.rows));
  if (!attempt.overran && attempt.rows.error().kind == quorvane::TdsErrorKind::Server) {
    co_return std::optional<Rows>();
  }
  co_return Unexpected(metadata_failed());
}

Expected<std::string, AppError> required_sqlserver_cell_text(const quorvane::TdsRow& row, std::size_t index) {
  auto text = sqlserver_cell_text_at(row, index);
  if (!text) return Unexpected(metadata_failed());
  return std::move(*text);
}

}  // namespace ondrel::sqlserver
