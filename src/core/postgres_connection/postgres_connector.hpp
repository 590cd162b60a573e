#pragma once
// The PostgreSQL engine as the connection manager sees it: a profile's shared session is one
// connection; an editor's own session is two, the editor's connection and a second one from which
// its backend's transaction state is read while the first is busy.

#include <functional>
#include <memory>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include "base/expected.hpp"
#include "contracts/error.hpp"
#include "core/connections/engine_connector.hpp"
#include "core/connections/postgres_session.hpp"
#include "core/postgres_connection/open_postgres_connection.hpp"
#include "core/profiles/saved_profile.hpp"
#include "pgwire/connection.hpp"

namespace ondrel::postgres_connection {

// A new connection with what the session needs to know of its backend.
struct PostgresSessionConnection {
  std::unique_ptr<pgwire::Connection> client;
  connections::PostgresBackend backend;
};

// What a session keeps of a connection that open_postgres_connection made: the client and who
// its backend is (process id, start time, cancel key).
PostgresSessionConnection session_connection_of(PostgresConnection connection);

// Connects the profile's settings (secret, tunnel, sign-in token, address race, read-only default
// when asked). The connection's I/O must run on the executor the call runs on.
using PostgresConnectFunction = std::function<asio::awaitable<Expected<PostgresSessionConnection, AppError>>(
    const profiles::SavedProfile& profile, bool read_only)>;

class PostgresConnector final : public connections::EngineConnector {
 public:
  // Each connection gets a strand of its own on `executor`.
  PostgresConnector(asio::any_io_executor executor, PostgresConnectFunction connect);

  // One connection, read-only when the profile is locked.
  asio::awaitable<Expected<connections::SessionRef, AppError>> open_session(
      const profiles::SavedProfile& profile) override;
  // The editor's connection (read-only when locked) and its observing connection, opened at once.
  asio::awaitable<Expected<connections::EditorSession, AppError>> open_editor_session(
      const profiles::SavedProfile& profile) override;

  // The session's schemas and tables, read on its own client.
  asio::awaitable<Expected<connections::CatalogSchemas, AppError>> list_tables(const connections::SessionRef& session,
                                                                               Limits limits) override;

  struct Opened {
    std::shared_ptr<class PgwireSessionClient> client;
    connections::PostgresBackend backend;
  };
  // One connection on a strand of its own, already watched.
  asio::awaitable<Expected<Opened, AppError>> open_connection(const profiles::SavedProfile& profile, bool read_only);

 private:
  asio::any_io_executor executor_;
  PostgresConnectFunction connect_;
};

}  // namespace ondrel::postgres_connection
