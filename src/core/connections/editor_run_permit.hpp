#pragma once
// The right to use an editor's connection, and the one rule for work that is abandoned on it.
//
// Holding the permit is holding the editor's run permit (PostgreSQL: the session's one-permit
// semaphore; the others: the connection slot). A SQL run waits for it and keeps it for its whole
// length; transaction control, the editor guard and the quit preparation only try it.
//
// Abandoned work: between statement_sent() and statement_answered() the connection's state is
// known only to the database. When the permit ends in that window (the caller was dropped, the
// deadline passed, the run was cancelled before the answer came), or when the holder calls
// retire(), the connection is retired: PostgreSQL's is aborted, the slot engines' is taken out of
// the slot and dropped. The session then reads closed (SQLite: discarded), so it is never handed
// out again with a result half read; the next acquisition reports the loss and opens a new one.
// Engines that can prove a connection back in step (SQL Server's resynchronisation) do so before
// they mark the statement answered; nobody drains a connection after its caller has gone.

#include <optional>

#include <asio/awaitable.hpp>

#include "core/connections/editor_session.hpp"
#include "core/runtime/semaphore.hpp"

namespace ondrel::connections {

class EditorRunPermit {
 public:
  EditorRunPermit(EditorRunPermit&& other) noexcept;
  EditorRunPermit& operator=(EditorRunPermit&&) = delete;
  EditorRunPermit(const EditorRunPermit&) = delete;
  ~EditorRunPermit();

  // None while a run holds it. A DuckDB editor has nothing to hold and always answers a permit.
  static std::optional<EditorRunPermit> try_take(const EditorSession& session);
  // Waits for it; a task cancelled while waiting unwinds and holds nothing.
  static asio::awaitable<EditorRunPermit> take(EditorSession session);

  const EditorSession& session() const noexcept { return session_; }
  // The connection in the slot while the permit is held; null once it was closed or discarded.
  MysqlConnection* mysql() const noexcept;
  SqlServerClient* sqlserver() const noexcept;
  SqliteConnection* sqlite() const noexcept;

  void statement_sent() noexcept { in_flight_ = true; }
  void statement_answered() noexcept { in_flight_ = false; }
  bool statement_in_flight() const noexcept { return in_flight_; }
  // Closes the connection now and takes it away from the session. Idempotent.
  void retire() noexcept;
  // Gives the permit back now (retiring first when a statement is unanswered).
  void release() noexcept;

 private:
  using MysqlHeld = ConnectionSlot<MysqlConnection>::Held;
  using SqliteHeld = ConnectionSlot<SqliteConnection>::Held;
  using SqlServerHeld = ConnectionSlot<SqlServerClient>::Held;
  using Hold = std::variant<std::monostate, runtime::SemaphorePermit, MysqlHeld, SqliteHeld, SqlServerHeld>;

  EditorRunPermit(EditorSession session, Hold hold) noexcept : session_(std::move(session)), hold_(std::move(hold)) {}

  EditorSession session_;
  Hold hold_;
  bool in_flight_ = false;
};

}  // namespace ondrel::connections
