#pragma once
// Installing the guards of a SQLite connection: one authorizer and one progress callback at a
// time. The state a hook needs lives with the connection and is released when another hook
// replaces it, when it is removed or when the connection closes.

#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <memory>

#include "base/expected.hpp"
#include "base/limits.hpp"
#include "core/runtime/shared_deadline.hpp"
#include "core/sqlite/sqlite_authorizer_policy.hpp"
#include "core/store/sqlite_connection.hpp"

namespace ondrel::sqlite {

using store::SqliteFailure;

// The editor's policy with the connection's lock flag.
Expected<void, SqliteFailure> install_editor_authorizer(sqlite3* db, bool read_only);
// The editor's policy as for a locked connection, and as for an unlocked one.
Expected<void, SqliteFailure> install_strict_authorizer(sqlite3* db);
Expected<void, SqliteFailure> install_relaxed_authorizer(sqlite3* db);
// Records the written tables into `capture` while it is active.
Expected<void, SqliteFailure> install_write_capture_authorizer(sqlite3* db, std::shared_ptr<SqliteWriteCapture> capture);

// Answers true to interrupt the running statement. Called on the statement's thread every
// `period` virtual-machine instructions; it must be cheap and must not throw (a fault counts as
// "go on").
using ProgressCheck = std::function<bool()>;

Expected<void, SqliteFailure> install_progress_callback(sqlite3* db, int period, ProgressCheck check);
// Removes the progress callback and releases its state. Never fails.
void remove_progress_callback(sqlite3* db) noexcept;

// The progress checks.
// Interrupts once now >= deadline.
ProgressCheck deadline_interrupt(Clock::time_point deadline);
// Interrupts once now > deadline: a call exactly on the deadline lets the statement go on.
ProgressCheck strict_deadline_interrupt(Clock::time_point deadline);
// Interrupts once the time since `start` reaches `limit` (a clock reading before `start` counts 0).
ProgressCheck elapsed_limit_interrupt(Clock::time_point start, Clock::duration limit);
// Interrupts once now >= the shared deadline, read at each call.
ProgressCheck shared_deadline_interrupt(std::shared_ptr<const runtime::SharedDeadline> deadline);

// Removes the progress callback when it goes, whatever the statements between did.
class ScopedProgressCallback {
 public:
  explicit ScopedProgressCallback(sqlite3* db) noexcept : db_(db) {}
  ~ScopedProgressCallback() { remove_progress_callback(db_); }
  ScopedProgressCallback(const ScopedProgressCallback&) = delete;
  ScopedProgressCallback& operator=(const ScopedProgressCallback&) = delete;

 private:
  sqlite3* db_;
};

}  // namespace ondrel::sqlite
