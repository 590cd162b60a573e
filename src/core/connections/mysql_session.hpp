#pragma once
// MySQL and MariaDB connections as the manager keeps them: the profile's shared session and an
// editor's own session, and what this layer needs of the MySQL engine's connection.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>

#include "base/limits.hpp"
#include "core/connections/connection_slot.hpp"
#include "core/connections/sql_transaction.hpp"
#include "core/connections/statement_failure.hpp"
#include "core/connections/table_list_cache.hpp"
#include "core/runtime/async_mutex.hpp"

namespace ondrel::connections {

// Destroying the connection disconnects it without waiting.
class MysqlConnection {
 public:
  virtual ~MysqlConnection() = default;

  // The in-transaction flag of the status the server reported with its last answer; none while
  // the server has reported no status.
  virtual std::optional<bool> reported_in_transaction() const noexcept = 0;
  // What the session records before `sql` is sent, for the status read to fall back on while the
  // server reports none: idle only for a statement that cannot open a transaction on a connection
  // that reported autocommit and no transaction, uncertain otherwise.
  virtual SqlTransactionStatus recorded_state_before(std::string_view sql) const = 0;
  // Sends `sql` as a text query and discards its rows. A database failure carries the server's
  // message; anything else "The database connection was lost. Reconnect and verify any write
  // outcome before retrying.".
  virtual asio::awaitable<StatementOutcome> execute(std::string sql, Limits limits) = 0;
  // True once the connection is known to be gone (the server closed it, or a failure left it out
  // of step). Never waits.
  virtual bool is_gone() const noexcept = 0;
};

// A profile's shared MySQL or MariaDB session.
class MysqlSession : public SlotSession<MysqlConnection> {
 public:
  MysqlSession(std::string id, std::string profile_id, std::unique_ptr<MysqlConnection> connection, bool mariadb)
      : SlotSession(std::move(id), std::move(profile_id), std::move(connection)), mariadb_(mariadb) {}

  bool is_mariadb() const noexcept { return mariadb_; }
  runtime::AsyncMutex& operation_lock() noexcept { return operation_lock_; }
  TableListCache& table_list() noexcept { return table_list_; }
  // Set by the engine when an operation left the connection unusable; the registry then drops it.
  void mark_closed() noexcept { closed_.store(true); }
  bool marked_closed() const noexcept { return closed_.load(); }
  // Marked closed, or its connection is known gone or was taken out. A connection busy with a
  // statement counts as usable: its state can only be learned by waiting. Never waits.
  bool is_unusable();

 private:
  runtime::AsyncMutex operation_lock_;
  TableListCache table_list_;
  bool mariadb_ = false;
  std::atomic<bool> closed_{false};
};

// An editor's own MySQL or MariaDB connection. Holding the slot is the editor's run permit.
class MysqlEditorSession : public SlotSession<MysqlConnection> {
 public:
  MysqlEditorSession(std::string id, std::string profile_id, std::unique_ptr<MysqlConnection> connection, bool locked)
      : SlotSession(std::move(id), std::move(profile_id), std::move(connection)), locked_(locked) {}

  std::atomic<std::uint64_t>& revision() noexcept { return revision_; }
  // The connection runs in the read-only session mode of a locked profile.
  bool locked() const noexcept { return locked_; }

  SqlTransactionStatus recorded_state() const;
  // Records what `sql` may leave behind, just before it is sent on `connection`.
  void note_statement_verb(const MysqlConnection& connection, std::string_view sql);

 private:
  bool locked_ = false;
  std::atomic<std::uint64_t> revision_{0};
  mutable std::mutex state_mutex_;
  SqlTransactionStatus recorded_state_ = SqlTransactionStatus::idle;
};

// The editor's status while its slot is held: disconnected without a connection, else the
// server's last reported flag, else the recorded state.
SqlTransactionStatus read_mysql_editor_status(const MysqlEditorSession& session, const MysqlConnection* connection);

}  // namespace ondrel::connections
