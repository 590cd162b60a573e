#include "core/postgres_connection/postgres_connector.hpp"

#include <utility>

#include <asio/co_spawn.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/strand.hpp>
#include <asio/use_awaitable.hpp>

#include "base/status_macros.hpp"
#include "core/postgres_connection/pgwire_session_client.hpp"
#include "core/postgres_connection/pgwire_transaction_observer.hpp"
#include "core/postgres_connection/postgres_table_list.hpp"

namespace ondrel::postgres_connection {

PostgresSessionConnection session_connection_of(PostgresConnection connection) {
  PostgresSessionConnection session;
  session.backend.pid = connection.backend_pid;
  session.backend.start = std::move(connection.backend_start);
  session.backend.cancel = std::move(connection.cancel);
  session.client = std::move(connection.client);
  return session;
}

PostgresConnector::PostgresConnector(asio::any_io_executor executor, PostgresConnectFunction connect)
    : executor_(std::move(executor)), connect_(std::move(connect)) {}

asio::awaitable<Expected<PostgresConnector::Opened, AppError>> PostgresConnector::open_connection(
    const profiles::SavedProfile& profile, bool read_only) {
  // The connection's I/O lives on this strand for its whole life, whichever task uses it.
  asio::any_io_executor strand = asio::make_strand(executor_);
  auto connect = [this, &profile, read_only]() -> asio::awaitable<Expected<PostgresSessionConnection, AppError>> {
    co_return co_await connect_(profile, read_only);
  };
  auto connected = co_await asio::co_spawn(strand, connect, asio::use_awaitable);
  ONDREL_CO_ASSIGN_OR_RETURN(PostgresSessionConnection connection, std::move(connected));
  Opened opened{PgwireSessionClient::start(std::move(connection.client), strand), std::move(connection.backend)};
  co_return opened;
}

asio::awaitable<Expected<connections::SessionRef, AppError>> PostgresConnector::open_session(
    const profiles::SavedProfile& profile) {
  ONDREL_CO_ASSIGN_OR_RETURN(auto id, connections::new_session_id());
  auto connected = co_await open_connection(profile, profile.locked);
  ONDREL_CO_ASSIGN_OR_RETURN(Opened opened, std::move(connected));
  auto session = std::make_shared<connections::DatabaseSession>(std::move(id), profile.id, std::move(opened.client),
                                                                nullptr, std::move(opened.backend));
  co_return connections::SessionRef(connections::SessionRef::Payload(std::move(session)));
}

asio::awaitable<Expected<connections::EditorSession, AppError>> PostgresConnector::open_editor_session(
    const profiles::SavedProfile& profile) {
  using namespace asio::experimental::awaitable_operators;
  ONDREL_CO_ASSIGN_OR_RETURN(auto id, connections::new_session_id());
  // Named steps: g++ 12 mishandles temporaries inside a co_await expression.
  auto open_main = open_connection(profile, profile.locked);
  auto open_side = open_connection(profile, true);
  auto open_both = std::move(open_main) && std::move(open_side);
  auto [main, side] = co_await std::move(open_both);
  // Whichever connected is closed again when the other failed (the client aborts when dropped).
  ONDREL_CO_ASSIGN_OR_RETURN(Opened editor, std::move(main));
  ONDREL_CO_ASSIGN_OR_RETURN(Opened observer, std::move(side));
  auto watcher = std::make_shared<PgwireTransactionObserver>(std::move(observer.client), editor.backend);
  auto session = std::make_shared<connections::DatabaseSession>(std::move(id), profile.id, std::move(editor.client),
                                                                std::move(watcher), std::move(editor.backend));
  co_return connections::EditorSession(std::move(session));
}

asio::awaitable<Expected<connections::CatalogSchemas, AppError>> PostgresConnector::list_tables(
    const connections::SessionRef& session, Limits limits) {
  const auto* postgres = std::get_if<std::shared_ptr<connections::DatabaseSession>>(&session.payload());
  if (postgres == nullptr) co_return Unexpected(AppError::of(ErrorCode::sql_unsupported_engine));
  co_return co_await list_postgres_tables(**postgres, std::move(limits));
}

}  // namespace ondrel::postgres_connection
