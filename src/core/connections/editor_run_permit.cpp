#include "core/connections/editor_run_permit.hpp"

#include <utility>

namespace ondrel::connections {

EditorRunPermit::EditorRunPermit(EditorRunPermit&& other) noexcept
    : session_(other.session_), hold_(std::exchange(other.hold_, std::monostate{})), in_flight_(other.in_flight_) {
  other.in_flight_ = false;
}

EditorRunPermit::~EditorRunPermit() { release(); }

std::optional<EditorRunPermit> EditorRunPermit::try_take(const EditorSession& session) {
  switch (session.engine()) {
    case EditorEngine::postgres: {
      auto permit = session.postgres()->run_permit().try_acquire(1);
      if (!permit) return std::nullopt;
      return EditorRunPermit(session, Hold(std::move(*permit)));
    }
    case EditorEngine::mysql: {
      auto held = session.mysql()->slot().try_lock();
      if (!held) return std::nullopt;
      return EditorRunPermit(session, Hold(std::move(*held)));
    }
    case EditorEngine::sqlite: {
      auto held = session.sqlite()->slot().try_lock();
      if (!held) return std::nullopt;
      return EditorRunPermit(session, Hold(std::move(*held)));
    }
    case EditorEngine::sqlserver: {
      auto held = session.sqlserver()->slot().try_lock();
      if (!held) return std::nullopt;
      return EditorRunPermit(session, Hold(std::move(*held)));
    }
    case EditorEngine::duckdb: break;
  }
  return EditorRunPermit(session, Hold());
}

asio::awaitable<EditorRunPermit> EditorRunPermit::take(EditorSession session) {
  switch (session.engine()) {
    case EditorEngine::postgres: {
      // The semaphore is never closed, so the wait ends with a permit or by cancellation.
      auto permit = co_await session.postgres()->run_permit().acquire(1);
      co_return EditorRunPermit(std::move(session), Hold(std::move(*permit)));
    }
    case EditorEngine::mysql: {
      auto held = co_await session.mysql()->slot().lock();
      co_return EditorRunPermit(std::move(session), Hold(std::move(held)));
    }
    case EditorEngine::sqlite: {
      auto held = co_await session.sqlite()->slot().lock();
      co_return EditorRunPermit(std::move(session), Hold(std::move(held)));
    }
    case EditorEngine::sqlserver: {
      auto held = co_await session.sqlserver()->slot().lock();
      co_return EditorRunPermit(std::move(session), Hold(std::move(held)));
    }
    case EditorEngine::duckdb: break;
  }
  co_return EditorRunPermit(std::move(session), Hold());
}

MysqlConnection* EditorRunPermit::mysql() const noexcept {
  auto* held = std::get_if<MysqlHeld>(&hold_);
  return held != nullptr && held->held() ? (*held)->get() : nullptr;
}

SqlServerClient* EditorRunPermit::sqlserver() const noexcept {
  auto* held = std::get_if<SqlServerHeld>(&hold_);
  return held != nullptr && held->held() ? (*held)->get() : nullptr;
}

SqliteConnection* EditorRunPermit::sqlite() const noexcept {
  auto* held = std::get_if<SqliteHeld>(&hold_);
  return held != nullptr && held->held() ? (*held)->get() : nullptr;
}

void EditorRunPermit::retire() noexcept {
  in_flight_ = false;
  if (auto* postgres = session_.postgres()) {
    postgres->close_connection();
  } else if (auto* mysql = std::get_if<MysqlHeld>(&hold_); mysql != nullptr && mysql->held()) {
    (*mysql)->reset();
  } else if (auto* sqlite = std::get_if<SqliteHeld>(&hold_); sqlite != nullptr && sqlite->held()) {
    (*sqlite)->reset();
  } else if (auto* sqlserver = std::get_if<SqlServerHeld>(&hold_); sqlserver != nullptr && sqlserver->held()) {
    (*sqlserver)->reset();
  }
}

void EditorRunPermit::release() noexcept {
  if (in_flight_) retire();
  hold_ = std::monostate{};
}

}  // namespace ondrel::connections
