#include "core/sqlserver/sqlserver_queries.hpp"

#include "core/sqlserver/sqlserver_row_cells.hpp"

namespace ondrel::sqlserver {

asio::awaitable<quorvane::TdsResult<Rows>> run_sqlserver_query(quorvane::TdsClient& client, std::string sql,
                                                               std::span<const quorvane::TdsColumnData> params,
                                                               Limits limits) {
  auto stream = co_await client.execute_sql(std::move(sql), params, limits);
  if (!stream) co_return quorvane::fail(std::move(stream).error());
  auto sets = co_await stream->into_result_sets(limits);
  if (!sets) co_return quorvane::fail(std::move(sets).error());
  if (sets->empty()) co_return Rows{};
  co_return std::move(sets->front());
}

asio::awaitable<quorvane::TdsResult<ResultSets>> run_sqlserver_batch(quorvane::TdsClient& client, std::string sql,
                                                                     Limits limits) {
  auto stream = co_await client.batch_query(std::move(sql), limits);
  if (!stream) co_return quorvane::fail(std::move(stream).error());
  co_return co_await stream->into_result_sets(limits);
}

asio::awaitable<quorvane::TdsResult<bool>> run_sqlserver_sync_probe(quorvane::TdsClient& client, Limits limits) {
  std::string probe = kSyncProbeSql;
  auto sets = co_await run_sqlserver_batch(client, std::move(probe), limits);
  if (!sets) co_return quorvane::fail(std::move(sets).error());
  co_return sets->size() == 1 && (*sets)[0].size() == 1 && sqlserver_cell_i64((*sets)[0][0], 0) == 1;
}

asio::awaitable<bool> probe_sqlserver_sync(quorvane::TdsClient& client) {
  const Limits limits = Limits::within(kProbeLimit);
  auto answer = co_await run_sqlserver_sync_probe(client, limits);
  co_return answer && *answer;
}

asio::awaitable<bool> resync_sqlserver_client(quorvane::TdsClient& client) {
  const Limits cancel_limits = Limits::within(kCancelLimit);
  auto cancelled = co_await client.cancel_running_request(cancel_limits);
  if (!cancelled) co_return false;
  co_return co_await probe_sqlserver_sync(client);
}

}  // namespace ondrel::sqlserver
