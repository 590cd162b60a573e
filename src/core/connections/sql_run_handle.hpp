#pragma once
// The shared handle of one running SQL execution (an editor's SQL job, or an export that streams a
// query): the session it runs on, its cancellation, its result-batch window and its forward-only
// run state, and the client-side statement timeout of the engines that have no server-side one.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <asio/awaitable.hpp>

#include "base/limits.hpp"
#include "core/connections/editor_session.hpp"
#include "core/runtime/async_guarded.hpp"
#include "core/runtime/semaphore.hpp"

namespace ondrel::connections {

// 0 created, 1 running, 2 cancel requested, then exactly one of 3 cancelled, 4 completed, 5 failed.
enum class RunState : std::uint8_t { created = 0, running = 1, cancel_requested = 2, cancelled = 3, completed = 4, failed = 5 };

inline bool run_has_ended(RunState state) noexcept { return static_cast<std::uint8_t>(state) >= 3; }

class SqlRunHandle {
 public:
  using InstantClock = std::chrono::steady_clock;

  // The editor SQL job asks for 3 batch permits and starts in `created`.
  SqlRunHandle(std::string session_id, EditorSession session, std::size_t batch_permits, RunState initial);
  SqlRunHandle(const SqlRunHandle&) = delete;
  SqlRunHandle& operator=(const SqlRunHandle&) = delete;

  const std::string& session_id() const noexcept { return session_id_; }
  const EditorSession& session() const noexcept { return session_; }
  const CancelToken& cancel_token() const noexcept { return cancel_; }
  runtime::Semaphore& batch_window() noexcept { return batch_window_; }

  // The (editor id, generation) of the editor transaction the run belongs to, when it has one.
  void set_transaction_key(std::string editor_id, std::string generation);
  const std::optional<std::pair<std::string, std::string>>& transaction_key() const noexcept { return transaction_key_; }

  asio::awaitable<RunState> run_state();
  // Moves the state forward only: from created to any other state, from running to a later one,
  // from cancel requested to a final one; a final state never changes. True when stored.
  asio::awaitable<bool> advance_state(RunState next);
  // Moves to cancel requested and, when that changed the state, cancels the token (after the
  // state's lock was released). True when this call changed the state.
  asio::awaitable<bool> request_cancel();

  // Result batches: a batch sent to the page is pending until acknowledged; only an
  // acknowledgement of a pending batch gives its permit back to the window.
  asio::awaitable<void> note_batch_sent(std::uint64_t sequence);
  asio::awaitable<bool> acknowledge_batch(std::uint64_t sequence);
  // A batch whose send failed: it is no longer pending, and no permit comes back for it.
  asio::awaitable<void> forget_batch(std::uint64_t sequence);

  std::uint64_t batch_size() const noexcept { return batch_size_.load(); }
  void set_batch_size(std::uint64_t rows) noexcept { batch_size_.store(rows); }
  // Counts one row while fewer than `limit` are counted; false once the limit is reached.
  bool count_row(std::uint64_t limit) noexcept;
  std::uint64_t rows_counted() const noexcept { return rows_counted_.load(); }

  // The run's settings, fixed by its starter before the handle is shared.
  // The row limit counted across every statement of the run ("maxRows"); none: no limit.
  void set_max_rows(std::optional<std::uint64_t> rows) noexcept { max_rows_ = rows; }
  std::optional<std::uint64_t> max_rows() const noexcept { return max_rows_; }
  // The saved profile is locked: only read-only SQL may run, and the session must refuse writes.
  void set_locked(bool locked) noexcept { locked_ = locked; }
  bool locked() const noexcept { return locked_; }
  // The editor had no recorded transaction when the run was registered.
  void set_editor_had_no_transaction(bool none) noexcept { editor_had_no_transaction_ = none; }
  bool editor_had_no_transaction() const noexcept { return editor_had_no_transaction_; }

  // Set by the executor: some statement stopped delivering rows at the row limit; the server
  // stopped producing them, so no total is known.
  void note_row_limit_reached() noexcept { row_limit_reached_.store(true); }
  bool row_limit_reached() const noexcept { return row_limit_reached_.load(); }
  void note_row_limit_stopped_on_server() noexcept { row_limit_stopped_on_server_.store(true); }
  bool row_limit_stopped_on_server() const noexcept { return row_limit_stopped_on_server_.load(); }

  // The client-side statement timeout (MySQL, SQL Server and SQLite runs; never PostgreSQL).
  void set_statement_timeout(std::chrono::nanoseconds timeout) noexcept { statement_timeout_ = timeout; }
  std::optional<std::chrono::nanoseconds> statement_timeout() const noexcept { return statement_timeout_; }

 private:
  friend void statement_timeout_deadline(SqlRunHandle& handle, bool arm);
  friend bool statement_deadline_passed(SqlRunHandle& handle);
  friend asio::awaitable<void> wait_for_statement_deadline(std::shared_ptr<SqlRunHandle> handle);

  std::optional<InstantClock::time_point> armed_deadline() const;

  EditorSession session_;
  std::string session_id_;
  std::optional<std::chrono::nanoseconds> statement_timeout_;
  CancelToken cancel_;
  runtime::Semaphore batch_window_;
  runtime::AsyncGuarded<std::set<std::uint64_t>> pending_batches_;
  runtime::AsyncGuarded<RunState> run_state_;
  std::atomic<std::uint64_t> rows_counted_{0};
  mutable std::mutex deadline_mutex_;
  std::optional<InstantClock::time_point> deadline_;
  std::atomic<std::uint64_t> batch_size_{1000};
  std::atomic<bool> timed_out_{false};
  std::optional<std::pair<std::string, std::string>> transaction_key_;
  std::optional<std::uint64_t> max_rows_;
  bool locked_ = false;
  bool editor_had_no_transaction_ = true;
  std::atomic<bool> row_limit_reached_{false};
  std::atomic<bool> row_limit_stopped_on_server_{false};
};

// Before each statement: arms the deadline at now plus the statement timeout (saturating at the
// latest instant), or clears it when the handle has no timeout or `arm` is false.
void statement_timeout_deadline(SqlRunHandle& handle, bool arm);
// True once an armed deadline has been reached; sticky for the life of the handle. Cheap: one
// short lock and one clock read, so the SQLite progress callback may call it.
bool statement_deadline_passed(SqlRunHandle& handle);
// Completes once the statement deadline has passed; never, without a statement timeout. Looks
// again at least every 200 ms, so a deadline armed or moved meanwhile needs no notification.
asio::awaitable<void> wait_for_statement_deadline(std::shared_ptr<SqlRunHandle> handle);
// "The statement ran longer than the 30-second statement timeout and was stopped.", with the
// timeout in seconds written in the shortest form ("30", "1.5"; "0" without a timeout).
std::string statement_timeout_message(const SqlRunHandle& handle);

}  // namespace ondrel::connections
