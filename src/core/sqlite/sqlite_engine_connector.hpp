#pragma once
// The SQLite engine as the connection manager sees it: a profile's file session (a verified path,
// no connection) and an editor's own connection on that file.

#include <memory>
#include <string>

#include "core/connections/engine_connector.hpp"
#include "core/connections/sqlite_session.hpp"
#include "core/store/sqlite_connection.hpp"

namespace ondrel::sqlite {

// An open connection on a user's file, kept in an editor's slot. Used from one blocking worker at
// a time (whoever holds the slot).
class SqliteFileConnection final : public connections::SqliteConnection {
 public:
  explicit SqliteFileConnection(store::SqliteConnection connection) : connection_(std::move(connection)) {}
  // Closing may write (a checkpoint of the write-ahead log), so on a runtime worker thread the
  // close moves to the blocking pool.
  ~SqliteFileConnection() override;
  SqliteFileConnection(const SqliteFileConnection&) = delete;
  SqliteFileConnection& operator=(const SqliteFileConnection&) = delete;

  sqlite3* handle() const noexcept { return connection_.get(); }
  bool autocommit() const noexcept override;
  // Failures worded for the editor; storage failures ask for the connection to be discarded.
  Expected<void, connections::SqliteFailure> execute_batch(const std::string& sql) override;

 private:
  store::SqliteConnection connection_;
};

// The raw handle behind an editor's connection, or null for a connection of another kind.
sqlite3* sqlite_handle_of(connections::SqliteConnection* connection) noexcept;

class SqliteEngineConnector final : public connections::EngineConnector {
 public:
  // Verifies the profile's file (read-only, quick check) and answers a session holding its
  // canonical path and the profile's lock.
  asio::awaitable<Expected<connections::SessionRef, AppError>> open_session(const profiles::SavedProfile& profile) override;
  // The editor's connection on the profile's file (read-only with query_only when locked, foreign
  // keys on, the editor's authorizer in place).
  asio::awaitable<Expected<connections::EditorSession, AppError>> open_editor_session(
      const profiles::SavedProfile& profile) override;
};

}  // namespace ondrel::sqlite
