#include "core/connections/postgres_session.hpp"

#include <chrono>
#include <utility>

namespace ondrel::connections {

namespace {
constexpr auto kObserveLimit = std::chrono::seconds(3);
}

DatabaseSession::DatabaseSession(std::string id, std::string profile_id, std::shared_ptr<PostgresClient> client,
                                 std::shared_ptr<PostgresTransactionObserver> side_client, PostgresBackend backend)
    : id_(std::move(id)),
      profile_id_(std::move(profile_id)),
      client_(std::move(client)),
      side_client_(std::move(side_client)),
      backend_(std::move(backend)) {}

bool DatabaseSession::is_connection_closed() const noexcept {
  return client_->is_closed() || (side_client_ && side_client_->is_closed());
}

asio::awaitable<SqlTransactionStatus> observe_postgres_transaction_state(const DatabaseSession& session) {
  if (session.client().is_closed()) co_return SqlTransactionStatus::disconnected;
  if (session.revision().load() == 0) co_return SqlTransactionStatus::idle;
  auto* observer = session.side_client();
  if (observer == nullptr || observer->is_closed()) co_return SqlTransactionStatus::uncertain;
  auto limits = Limits::within(kObserveLimit);
  auto observed = co_await observer->observe(limits);
  co_return observed.value_or(SqlTransactionStatus::uncertain);
}

}  // namespace ondrel::connections
