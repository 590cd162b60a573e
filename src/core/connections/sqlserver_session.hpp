#pragma once
// SQL Server connections as the manager keeps them: the profile's shared session and an editor's
// own session, and what this layer needs of the SQL Server engine's client.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <asio/awaitable.hpp>

#include "base/expected.hpp"
#include "base/limits.hpp"
#include "core/connections/connection_slot.hpp"
#include "core/connections/sql_transaction.hpp"
#include "core/connections/statement_failure.hpp"
#include "core/connections/table_list_cache.hpp"
#include "core/runtime/async_mutex.hpp"

namespace ondrel::connections {

// The answer of "SELECT @@TRANCOUNT, XACT_STATE()"; a value the server sent as NULL is none.
struct SqlServerTransactionCounters {
  std::optional<std::int64_t> trancount;
  std::optional<std::int64_t> xact_state;
};

// Destroying the client closes its connection without waiting.
class SqlServerClient {
 public:
  virtual ~SqlServerClient() = default;

  // Runs `sql` as one batch and discards its rows. A database failure carries the server's text.
  virtual asio::awaitable<StatementOutcome> execute_batch(std::string sql, Limits limits) = 0;
  virtual asio::awaitable<Expected<SqlServerTransactionCounters, StatementFailure>> read_transaction_counters(
      Limits limits) = 0;
  // After an interrupted request: reads away the rest of the response and runs the synchronisation
  // probe, each within its own limit. True when the client is in step again.
  virtual asio::awaitable<bool> resync() = 0;
};

// A profile's shared SQL Server session. The operation lock is taken before the client slot.
class SqlServerSession : public SlotSession<SqlServerClient> {
 public:
  SqlServerSession(std::string id, std::string profile_id, std::unique_ptr<SqlServerClient> client)
      : SlotSession(std::move(id), std::move(profile_id), std::move(client)) {}

  runtime::AsyncMutex& operation_lock() noexcept { return operation_lock_; }
  TableListCache& table_list() noexcept { return table_list_; }
  // Set by the engine when a request ran into its deadline and resynchronising failed.
  void mark_closed() noexcept { closed_.store(true); }
  bool marked_closed() const noexcept { return closed_.load(); }

 private:
  runtime::AsyncMutex operation_lock_;
  TableListCache table_list_;
  std::atomic<bool> closed_{false};
};

// An editor's own SQL Server connection. Holding the slot is the editor's run permit.
class SqlServerEditorSession : public SlotSession<SqlServerClient> {
 public:
  SqlServerEditorSession(std::string id, std::string profile_id, std::unique_ptr<SqlServerClient> client, bool locked)
      : SlotSession(std::move(id), std::move(profile_id), std::move(client)), locked_(locked) {}

  std::atomic<std::uint64_t>& revision() noexcept { return revision_; }
  bool locked() const noexcept { return locked_; }

  SqlTransactionStatus tracked_status() const;
  void set_tracked_status(SqlTransactionStatus status);
  // The database the editor's connection is in, as the last run or switch read it.
  std::optional<std::string> current_database() const;
  void set_current_database(std::optional<std::string> name);

 private:
  bool locked_ = false;
  std::atomic<std::uint64_t> revision_{0};
  mutable std::mutex mutex_;
  SqlTransactionStatus tracked_status_ = SqlTransactionStatus::idle;
  std::optional<std::string> current_database_;
};

}  // namespace ondrel::connections
