#pragma once
// Reading an editor backend's transaction state from the server's activity view, over a second
// connection of the editor's session, so that it works while the editor's own connection is busy.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/connections/postgres_session.hpp"
#include "core/postgres_connection/pgwire_session_client.hpp"

namespace ondrel::postgres_connection {

inline constexpr std::string_view kBackendStateSql =
    "SELECT state FROM pg_catalog.pg_stat_activity WHERE pid = $1 AND backend_start::text = $2";
inline constexpr std::string_view kBackendTransactionIdleSql =
    "SELECT backend_xid IS NULL FROM pg_catalog.pg_stat_activity WHERE pid = $1 AND backend_start::text = $2";

class PgwireTransactionObserver final : public connections::PostgresTransactionObserver {
 public:
  // Watches the backend `observed` over `side`, a connection of its own to the same server.
  PgwireTransactionObserver(std::shared_ptr<PgwireSessionClient> side, connections::PostgresBackend observed);

  bool is_closed() const noexcept override { return side_->is_closed(); }
  void abort() noexcept { side_->abort(); }
  asio::awaitable<std::optional<connections::SqlTransactionStatus>> observe(Limits limits) override;
  asio::awaitable<bool> backend_transaction_idle(Limits limits) override;

 private:
  asio::awaitable<std::optional<std::string>> read_one(std::string_view sql, Limits limits);

  std::shared_ptr<PgwireSessionClient> side_;
  std::int32_t pid_ = 0;
  std::string start_;
};

// pg_stat_activity's state words: "idle", "idle in transaction", "idle in transaction (aborted)";
// none for the others ("active", "fastpath function call", "disabled", ...).
std::optional<connections::SqlTransactionStatus> transaction_status_of_backend_state(std::string_view state) noexcept;

}  // namespace ondrel::postgres_connection
