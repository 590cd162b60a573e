#include "core/postgres_connection/pgwire_transaction_observer.hpp"

#include <utility>

namespace ondrel::postgres_connection {

PgwireTransactionObserver::PgwireTransactionObserver(std::shared_ptr<PgwireSessionClient> side,
                                                     connections::PostgresBackend observed)
    : side_(std::move(side)), pid_(observed.pid), start_(std::move(observed.start)) {}

asio::awaitable<std::optional<std::string>> PgwireTransactionObserver::read_one(std::string_view sql, Limits limits) {
  std::vector<pgwire::ParamValue> params;
  params.push_back(pgwire::ParamValue{std::to_string(pid_), pgwire::Format::text});
  params.push_back(pgwire::ParamValue{start_, pgwire::Format::text});
  auto request = pgwire::Request::extended(std::string(sql), std::move(params));
  auto result = co_await side_->execute(std::move(request), std::move(limits));
  if (!result || result->statements.empty()) co_return std::nullopt;
  const auto& rows = result->statements.front().rows;
  if (rows.size() != 1 || rows.column_count() < 1) co_return std::nullopt;
  const auto cell = rows.cell(0, 0);
  if (!cell) co_return std::nullopt;
  co_return std::string(*cell);
}

asio::awaitable<std::optional<connections::SqlTransactionStatus>> PgwireTransactionObserver::observe(Limits limits) {
  auto state = co_await read_one(kBackendStateSql, std::move(limits));
  if (!state) co_return std::nullopt;
  co_return transaction_status_of_backend_state(*state);
}

asio::awaitable<bool> PgwireTransactionObserver::backend_transaction_idle(Limits limits) {
  auto idle = co_await read_one(kBackendTransactionIdleSql, std::move(limits));
  co_return idle && *idle == "t";
}

std::optional<connections::SqlTransactionStatus> transaction_status_of_backend_state(std::string_view state) noexcept {
  using connections::SqlTransactionStatus;
  if (state == "idle") return SqlTransactionStatus::idle;
  if (state == "idle in transaction") return SqlTransactionStatus::in_transaction;
  if (state == "idle in transaction (aborted)") return SqlTransactionStatus::failed_transaction;
  return std::nullopt;
}

}  // namespace ondrel::postgres_connection
