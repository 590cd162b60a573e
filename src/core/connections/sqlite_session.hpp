#pragma once
// SQLite file connections as the manager keeps them: the profile's shared file session and an
// editor's own session, and what this layer needs of the SQLite engine's connection. A SQLite
// connection is only ever used on the blocking pool, by one thread at a time (whoever holds its
// slot).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/expected.hpp"
#include "core/connections/connection_slot.hpp"
#include "core/connections/sql_transaction.hpp"
#include "core/connections/table_list_cache.hpp"
#include "core/runtime/async_mutex.hpp"

namespace ondrel::connections {

struct SqliteFailure {
  std::string message;  // the editor's user text for the error
  bool discard = false;  // storage failures: the connection can no longer be trusted
};

// Destroying the connection closes it.
class SqliteConnection {
 public:
  virtual ~SqliteConnection() = default;
  virtual bool autocommit() const noexcept = 0;
  virtual Expected<void, SqliteFailure> execute_batch(const std::string& sql) = 0;
};

// A profile's shared SQLite file session. A verified file session holds no connection, only the
// canonical path it was verified at and the profile's lock: every operation opens its own
// connection on the path, so its slot stays empty.
class SqliteSession : public SlotSession<SqliteConnection> {
 public:
  using SlotSession::SlotSession;
  SqliteSession(std::string id, std::string profile_id, std::filesystem::path path, bool locked)
      : SlotSession(std::move(id), std::move(profile_id), nullptr), path_(std::move(path)), locked_(locked) {}

  const std::filesystem::path& path() const noexcept { return path_; }
  bool locked() const noexcept { return locked_; }
  runtime::AsyncMutex& operation_lock() noexcept { return operation_lock_; }
  TableListCache& table_list() noexcept { return table_list_; }

 private:
  std::filesystem::path path_;
  bool locked_ = false;
  runtime::AsyncMutex operation_lock_;
  TableListCache table_list_;
};

// The outcome of the editor's last transaction action, shared with the blocking work that runs it.
struct SqliteTransactionRecord {
  std::uint64_t revision = 0;
  std::optional<SqlTransactionResolution> resolution;
  std::optional<std::string> message;
};

// An editor's own SQLite connection. Holding the slot is the editor's run permit; an empty slot
// means the connection was discarded and the editor must be reopened.
class SqliteEditorSession : public SlotSession<SqliteConnection> {
 public:
  SqliteEditorSession(std::string id, std::string profile_id, std::unique_ptr<SqliteConnection> connection, bool locked)
      : SlotSession(std::move(id), std::move(profile_id), std::move(connection)), locked_(locked) {}

  bool locked() const noexcept { return locked_; }

  SqliteTransactionRecord transaction_record() const;
  // Raises the revision by one (staying at its largest value) and stores the outcome; answers the
  // record as stored.
  SqliteTransactionRecord record_outcome(SqlTransactionResolution resolution, std::string message);
  // After a run: its notice replaces the last (none clears it), the revision rises by one and no
  // transaction action is the last outcome any more.
  SqliteTransactionRecord record_run_notice(std::optional<std::string> notice);

 private:
  bool locked_ = false;
  mutable std::mutex record_mutex_;
  SqliteTransactionRecord record_;
};

}  // namespace ondrel::connections
