#include "core/sqlite/sqlite_engine_connector.hpp"

#include "base/status_macros.hpp"
#include "core/runtime/current_runtime.hpp"
#include "core/runtime/offload.hpp"
#include "core/runtime/runtime.hpp"
#include "core/sqlite/sqlite_editor_connection.hpp"
#include "core/sqlite/sqlite_editor_error.hpp"
#include "core/sqlite/sqlite_file_open.hpp"
#include "core/sqlite/sqlite_session_open.hpp"

namespace ondrel::sqlite {

SqliteFileConnection::~SqliteFileConnection() {
  auto* runtime = runtime::current_runtime();
  if (runtime == nullptr || !runtime->on_worker_thread() || !connection_) return;
  // Run or cancelled at shutdown, the job closes the connection all the same.
  runtime::current_blocking_pool().submit(
      [connection = std::move(connection_)](const std::string*) mutable { connection.close(); });
}

bool SqliteFileConnection::autocommit() const noexcept { return sqlite3_get_autocommit(connection_.get()) != 0; }

Expected<void, connections::SqliteFailure> SqliteFileConnection::execute_batch(const std::string& sql) {
  auto done = store::execute_batch(connection_.get(), sql);
  if (done) return {};
  auto worded = sqlite_editor_error(done.error());
  return Unexpected(connections::SqliteFailure{std::move(worded.message), worded.discard_connection});
}

sqlite3* sqlite_handle_of(connections::SqliteConnection* connection) noexcept {
  auto* file = dynamic_cast<SqliteFileConnection*>(connection);
  return file != nullptr ? file->handle() : nullptr;
}

asio::awaitable<Expected<connections::SessionRef, AppError>> SqliteEngineConnector::open_session(
    const profiles::SavedProfile& profile) {
  ONDREL_CO_ASSIGN_OR_RETURN(auto opened, co_await open_sqlite_session(profile.database, profile.locked));
  ONDREL_CO_ASSIGN_OR_RETURN(auto id, connections::new_session_id());
  auto session = std::make_shared<connections::SqliteSession>(std::move(id), profile.id, std::move(opened.path),
                                                               opened.locked);
  co_return connections::SessionRef(std::move(session));
}

asio::awaitable<Expected<connections::EditorSession, AppError>> SqliteEngineConnector::open_editor_session(
    const profiles::SavedProfile& profile) {
  ONDREL_CO_ASSIGN_OR_RETURN(auto id, connections::new_session_id());
  auto open = [path = profile.database, locked = profile.locked] {
    return open_sqlite_editor_connection(path, locked);
  };
  Expected<store::SqliteConnection, AppError> connection = Unexpected(sqlite_file_unavailable());
  try {
    connection = co_await runtime::run_blocking(std::move(open));
  } catch (...) {  // the job was dropped or failed abnormally
    co_return Unexpected(sqlite_file_unavailable());
  }
  if (!connection) co_return Unexpected(std::move(connection.error()));
  auto file = std::make_unique<SqliteFileConnection>(std::move(*connection));
  auto session = std::make_shared<connections::SqliteEditorSession>(std::move(id), profile.id, std::move(file),
                                                                     profile.locked);
  co_return connections::EditorSession(std::move(session));
}

}  // namespace ondrel::sqlite
