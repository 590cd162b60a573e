#include "core/connections/editor_session.hpp"

namespace ondrel::connections {

const std::string& EditorSession::session_id() const noexcept {
  return std::visit([](const auto& session) -> const std::string& {
    if constexpr (std::is_same_v<std::decay_t<decltype(session)>, std::shared_ptr<DuckdbEditorSession>>) {
      return session->id;
    } else {
      return session->id();
    }
  }, payload_);
}

const std::string& EditorSession::profile_id() const noexcept {
  return std::visit([](const auto& session) -> const std::string& {
    if constexpr (std::is_same_v<std::decay_t<decltype(session)>, std::shared_ptr<DuckdbEditorSession>>) {
      return session->profile_id;
    } else {
      return session->profile_id();
    }
  }, payload_);
}

bool EditorSession::is_closed() const {
  switch (engine()) {
    case EditorEngine::postgres: return postgres()->is_connection_closed();
    case EditorEngine::mysql: return mysql()->slot().is_known_closed();
    case EditorEngine::sqlserver: return sqlserver()->slot().is_known_closed();
    case EditorEngine::sqlite:
    case EditorEngine::duckdb: return false;
  }
  return false;
}

asio::awaitable<void> EditorSession::close_connection() const {
  switch (engine()) {
    case EditorEngine::postgres: postgres()->close_connection(); break;
    case EditorEngine::mysql: co_await mysql()->slot().close(); break;
    case EditorEngine::sqlite: co_await sqlite()->slot().close(); break;
    case EditorEngine::sqlserver: co_await sqlserver()->slot().close(); break;
    case EditorEngine::duckdb: break;
  }
}

DatabaseSession* EditorSession::postgres() const noexcept {
  auto* held = std::get_if<std::shared_ptr<DatabaseSession>>(&payload_);
  return held != nullptr ? held->get() : nullptr;
}

MysqlEditorSession* EditorSession::mysql() const noexcept {
  auto* held = std::get_if<std::shared_ptr<MysqlEditorSession>>(&payload_);
  return held != nullptr ? held->get() : nullptr;
}

SqliteEditorSession* EditorSession::sqlite() const noexcept {
  auto* held = std::get_if<std::shared_ptr<SqliteEditorSession>>(&payload_);
  return held != nullptr ? held->get() : nullptr;
}

SqlServerEditorSession* EditorSession::sqlserver() const noexcept {
  auto* held = std::get_if<std::shared_ptr<SqlServerEditorSession>>(&payload_);
  return held != nullptr ? held->get() : nullptr;
}

bool operator==(const EditorSession& a, const EditorSession& b) noexcept {
  if (a.payload_.index() != b.payload_.index()) return false;
  return std::visit([&b](const auto& session) {
    using Held = std::decay_t<decltype(session)>;
    return session == std::get<Held>(b.payload_);
  }, a.payload_);
}

const std::string& SessionRef::session_id() const noexcept {
  return std::visit([](const auto& session) -> const std::string& { return session->id(); }, payload_);
}

const std::string& SessionRef::profile_id() const noexcept {
  return std::visit([](const auto& session) -> const std::string& { return session->profile_id(); }, payload_);
}

asio::awaitable<void> SessionRef::close_connection() const {
  if (auto* postgres = std::get_if<std::shared_ptr<DatabaseSession>>(&payload_)) {
    (*postgres)->close_connection();
  } else if (auto* mysql = std::get_if<std::shared_ptr<MysqlSession>>(&payload_)) {
    co_await (*mysql)->slot().close();
  } else if (auto* sqlite = std::get_if<std::shared_ptr<SqliteSession>>(&payload_)) {
    co_await (*sqlite)->slot().close();
  } else if (auto* sqlserver = std::get_if<std::shared_ptr<SqlServerSession>>(&payload_)) {
    co_await (*sqlserver)->slot().close();
  }
}

}  // namespace ondrel::connections
