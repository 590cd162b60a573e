#pragma once
// An editor's own connection: an engine-tagged shared handle. Copies share one session; the
// connection is closed explicitly by whoever takes the session out of the manager.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include <asio/awaitable.hpp>

#include "core/connections/mysql_session.hpp"
#include "core/connections/postgres_session.hpp"
#include "core/connections/sqlite_session.hpp"
#include "core/connections/sqlserver_session.hpp"

namespace ondrel::connections {

enum class EditorEngine : std::uint8_t { postgres = 0, mysql = 1, sqlite = 2, sqlserver = 3, duckdb = 4 };

// A DuckDB editor names its profile and session only: no connection exists in this build.
struct DuckdbEditorSession {
  std::string id;
  std::string profile_id;
};

class EditorSession {
 public:
  using Payload = std::variant<std::shared_ptr<DatabaseSession>, std::shared_ptr<MysqlEditorSession>,
                               std::shared_ptr<SqliteEditorSession>, std::shared_ptr<SqlServerEditorSession>,
                               std::shared_ptr<DuckdbEditorSession>>;

  explicit EditorSession(std::shared_ptr<DatabaseSession> session) : payload_(std::move(session)) {}
  explicit EditorSession(std::shared_ptr<MysqlEditorSession> session) : payload_(std::move(session)) {}
  explicit EditorSession(std::shared_ptr<SqliteEditorSession> session) : payload_(std::move(session)) {}
  explicit EditorSession(std::shared_ptr<SqlServerEditorSession> session) : payload_(std::move(session)) {}
  explicit EditorSession(std::shared_ptr<DuckdbEditorSession> session) : payload_(std::move(session)) {}

  EditorEngine engine() const noexcept { return static_cast<EditorEngine>(payload_.index()); }
  const std::string& session_id() const noexcept;
  const std::string& profile_id() const noexcept;

  // Known closed, without waiting: PostgreSQL when a client reports closed; MySQL and SQL Server
  // when the slot is free and empty (a running statement counts as open); SQLite and DuckDB never.
  bool is_closed() const;
  // Closes the connection behind the handle: PostgreSQL aborts it at once; the slot engines wait
  // for the slot (a running statement ends first) and empty it. Cannot fail.
  asio::awaitable<void> close_connection() const;

  DatabaseSession* postgres() const noexcept;
  MysqlEditorSession* mysql() const noexcept;
  SqliteEditorSession* sqlite() const noexcept;
  SqlServerEditorSession* sqlserver() const noexcept;

  // Two handles are equal when they share one session.
  friend bool operator==(const EditorSession& a, const EditorSession& b) noexcept;

 private:
  Payload payload_;
};

// A profile's shared session as a registry holds it.
class SessionRef {
 public:
  using Payload = std::variant<std::shared_ptr<DatabaseSession>, std::shared_ptr<MysqlSession>,
                               std::shared_ptr<SqliteSession>, std::shared_ptr<SqlServerSession>>;
  explicit SessionRef(Payload payload) : payload_(std::move(payload)) {}

  const Payload& payload() const noexcept { return payload_; }
  const std::string& session_id() const noexcept;
  const std::string& profile_id() const noexcept;
  // PostgreSQL: aborts the connection. The others: waits for the slot, takes the connection out
  // and drops it. An empty slot makes this a no-op.
  asio::awaitable<void> close_connection() const;

 private:
  Payload payload_;
};

}  // namespace ondrel::connections
