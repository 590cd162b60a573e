#pragma once
// A live PostgreSQL connection as the manager keeps it (a profile's shared session, or an editor's
// own), and what this layer needs of the PostgreSQL engine: the engine implements PostgresClient
// over its wire client and PostgresTransactionObserver over a second connection.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <asio/awaitable.hpp>

#include "base/limits.hpp"
#include "core/connections/session_setting_state.hpp"
#include "core/connections/sql_transaction.hpp"
#include "core/connections/statement_failure.hpp"
#include "core/connections/table_list_cache.hpp"
#include "core/runtime/async_mutex.hpp"
#include "core/runtime/semaphore.hpp"
#include "pgwire/cancel_request.hpp"
#include "pgwire/error.hpp"
#include "pgwire/result.hpp"

namespace ondrel::connections {

class PostgresClient {
 public:
  virtual ~PostgresClient() = default;

  // True once the connection is known closed (aborted, lost, ended by the server). Any thread;
  // never waits.
  virtual bool is_closed() const noexcept = 0;
  // Closes the connection now by stopping the task that drives it; an operation in flight ends
  // with a connection failure. Any thread; idempotent.
  virtual void abort() noexcept = 0;
  // Sends `sql` as one simple query and discards its rows. A failure carries the engine's user
  // text (the server's message, or "The database could not execute this SQL statement.").
  virtual asio::awaitable<StatementOutcome> simple_query(std::string sql, Limits limits) = 0;
  // Sends `sql` as one simple query and answers its results, or the client's error as it is (with
  // the server's SQLSTATE for the caller to map).
  virtual asio::awaitable<pgwire::Result<pgwire::QueryResult>> query(std::string sql, Limits limits) = 0;
};

// Reads the transaction state of an editor's backend from the server's activity view, over a
// connection of its own.
class PostgresTransactionObserver {
 public:
  virtual ~PostgresTransactionObserver() = default;
  virtual bool is_closed() const noexcept = 0;
  // The editor backend's state: idle, in transaction or failed transaction; none for any other
  // state, no row or an error.
  virtual asio::awaitable<std::optional<SqlTransactionStatus>> observe(Limits limits) = 0;
  // True only when the backend answered that it holds no transaction id (nothing written in its
  // current transaction); false for every other answer, no row, an error or the limit.
  virtual asio::awaitable<bool> backend_transaction_idle(Limits limits) = 0;
};

// Who the session's backend is: its process id with its start time name it in the server's
// activity view (a process id alone may be reused), and the key that cancels what it runs.
struct PostgresBackend {
  std::int32_t pid = 0;
  std::string start;  // backend_start::text as the server wrote it
  std::optional<pgwire::CancelTarget> cancel;
};

class DatabaseSession {
 public:
  // `id` is a fresh version 4 UUID: it names this connection and is the session generation that
  // records and editor identities carry.
  DatabaseSession(std::string id, std::string profile_id, std::shared_ptr<PostgresClient> client,
                  std::shared_ptr<PostgresTransactionObserver> side_client = nullptr, PostgresBackend backend = {});
  DatabaseSession(const DatabaseSession&) = delete;
  DatabaseSession& operator=(const DatabaseSession&) = delete;

  const std::string& id() const noexcept { return id_; }
  const std::string& profile_id() const noexcept { return profile_id_; }
  PostgresClient& client() const noexcept { return *client_; }
  PostgresTransactionObserver* side_client() const noexcept { return side_client_.get(); }
  const PostgresBackend& backend() const noexcept { return backend_; }

  // Taken, in this order and each waited for, before the run permit by reads that inspect the
  // connection outside the editor.
  runtime::AsyncMutex& first_session_lock() noexcept { return first_lock_; }
  runtime::AsyncMutex& second_session_lock() noexcept { return second_lock_; }
  // Taken by longer reads of other features (the schema history among them).
  runtime::AsyncMutex& third_session_lock() noexcept { return third_lock_; }
  TableListCache& table_list() noexcept { return table_list_; }
  // What the editor defaults last applied on this connection.
  SessionSettingCell& search_path_state() noexcept { return search_path_state_; }
  SessionSettingCell& statement_timeout_state() noexcept { return statement_timeout_state_; }
  // One permit: held while an editor statement or transaction action runs on the session.
  runtime::Semaphore& run_permit() noexcept { return run_permit_; }
  // The editor's transaction revision.
  std::atomic<std::uint64_t>& revision() const noexcept { return revision_; }

  // The client, or the side client when there is one, reports closed.
  bool is_connection_closed() const noexcept;
  // Aborts the connection; the client reports closed from then on.
  void close_connection() const noexcept { client_->abort(); }

 private:
  std::string id_;
  std::string profile_id_;
  std::shared_ptr<PostgresClient> client_;
  std::shared_ptr<PostgresTransactionObserver> side_client_;
  PostgresBackend backend_;
  runtime::AsyncMutex first_lock_;
  runtime::AsyncMutex second_lock_;
  runtime::AsyncMutex third_lock_;
  TableListCache table_list_;
  SessionSettingCell search_path_state_;
  SessionSettingCell statement_timeout_state_;
  runtime::Semaphore run_permit_{1};
  mutable std::atomic<std::uint64_t> revision_{0};
};

// The editor's status as the server sees it: disconnected when the client has closed; idle while
// the revision is 0 (nothing was sent); uncertain without a usable side connection; otherwise what
// the observer reads within 3 seconds, uncertain when it cannot tell.
asio::awaitable<SqlTransactionStatus> observe_postgres_transaction_state(const DatabaseSession& session);

}  // namespace ondrel::connections
