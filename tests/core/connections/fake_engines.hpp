#pragma once
// In-process stand-ins for the engines behind the manager. Each connection talks to a FakeBackend
// that plays the server: it keeps the transaction state the statements produce, answers from a
// script (ok by default), and can hold a statement until its connection is closed, its deadline
// passes or its task is cancelled. Backends outlive their connections, so a test can look at a
// connection after the manager has closed it.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "core/connections/connection_manager.hpp"
#include "core/runtime/semaphore.hpp"

namespace ondrel::connections::testing {

enum class Reply { ok, database_error, connection_error, timed_out, hang };

inline constexpr const char* kFakeDatabaseError = "relation \"nowhere\" does not exist";
inline constexpr const char* kFakeConnectionError = "The fake server went away.";

class FakeBackend {
 public:
  explicit FakeBackend(std::string session_id) : session_id_(std::move(session_id)) {}

  const std::string& session_id() const noexcept { return session_id_; }
  // The next statements' replies, in order; ok once the script is used up.
  void script(std::initializer_list<Reply> replies);
  Reply next_reply(const std::string& sql);
  std::vector<std::string> statements() const;

  // The transaction state the server holds for this connection.
  std::atomic<SqlTransactionStatus> server_status{SqlTransactionStatus::idle};
  // MySQL: the in-transaction flag of the last answer; none before any answer.
  std::optional<bool> reported_in_transaction() const;
  void report_status();
  // SQL Server: whether resynchronising after a time-out succeeds.
  std::atomic<bool> resync_succeeds{true};
  // SQLite: the failure a scripted database_error gives, and whether it discards the connection.
  std::string sqlite_failure = "SQLite database is busy or locked. Finish the other transaction and retry.";
  std::atomic<bool> sqlite_failure_discards{false};

  bool closed() const noexcept { return closed_.load(); }
  void close();
  int hanging() const noexcept { return hanging_.load(); }
  // Set when two statements ran on the connection at once: its run permit did not hold.
  bool used_concurrently() const noexcept { return overlapped_.load(); }
  // Marks one statement in flight for the overlap check.
  struct InUse {
    explicit InUse(FakeBackend& backend) : backend(backend) {
      if (backend.in_use_.fetch_add(1) != 0) backend.overlapped_.store(true);
    }
    ~InUse() { backend.in_use_.fetch_sub(1); }
    FakeBackend& backend;
  };
  // Applies a statement the server accepted.
  void apply(const std::string& sql);

  // Holds the statement until the connection closes (a connection failure), the deadline passes
  // (timed out) or the task is cancelled (unwinds).
  asio::awaitable<StatementOutcome> hang(Limits limits);
  // The blocking form of hang for SQLite: holds the calling thread until released.
  void block_until_released();
  void release_blocked();
  // Runs one statement as a server would, by the script.
  asio::awaitable<StatementOutcome> run(std::string sql, Limits limits);

 private:
  std::string session_id_;
  mutable std::mutex mutex_;
  std::deque<Reply> replies_;
  std::vector<std::string> statements_;
  std::optional<bool> reported_;
  std::atomic<bool> closed_{false};
  runtime::Semaphore closed_signal_{0};
  std::atomic<int> hanging_{0};
  std::atomic<int> in_use_{0};
  std::mutex block_mutex_;
  std::condition_variable block_released_;
  bool released_ = false;
  std::atomic<bool> overlapped_{false};
};

class FakeConnector : public EngineConnector {
 public:
  asio::awaitable<Expected<SessionRef, AppError>> open_session(const profiles::SavedProfile& profile) override;
  asio::awaitable<Expected<EditorSession, AppError>> open_editor_session(const profiles::SavedProfile& profile) override;

  // A list of one schema "main" with one table named after the listing's number (1, 2, ...).
  asio::awaitable<Expected<CatalogSchemas, AppError>> list_tables(const SessionRef& session, Limits limits) override;
  int listings_started() const noexcept { return listings_.load(); }
  // While held, every listing waits until release_listings() lets one through.
  void hold_listings() { listings_held_.store(true); }
  void release_listings(std::size_t count) { listing_gate_.add_permits(count); }

  // While held, every open waits until release_opens() lets one through.
  void hold_opens() { held_.store(true); }
  void release_opens(std::size_t count);
  void fail_next_open(AppError error);

  int opens_started() const noexcept { return started_.load(); }
  int opens_finished() const noexcept { return finished_.load(); }
  std::shared_ptr<FakeBackend> backend(const std::string& session_id) const;
  std::vector<std::shared_ptr<FakeBackend>> backends() const;
  // Connections opened and not closed yet.
  int open_connections() const;

 private:
  asio::awaitable<Expected<std::shared_ptr<FakeBackend>, AppError>> begin_open();

  std::atomic<int> listings_{0};
  std::atomic<bool> listings_held_{false};
  runtime::Semaphore listing_gate_{0};
  std::atomic<bool> held_{false};
  runtime::Semaphore gate_{0};
  std::atomic<int> started_{0};
  std::atomic<int> finished_{0};
  mutable std::mutex mutex_;
  std::optional<AppError> next_failure_;
  std::vector<std::shared_ptr<FakeBackend>> backends_;
};

// A connector for every engine family, sharing one FakeConnector.
EngineConnectors fake_connectors(const std::shared_ptr<FakeConnector>& connector);

profiles::SavedProfile fake_profile(std::string id, std::string engine, bool locked = false);

}  // namespace ondrel::connections::testing
