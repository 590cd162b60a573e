// What the connection tree, the monitor and the table lists ask of the registries: which sessions
// are alive, which profiles are busy or idle, and whether a session is still the registered one.

#include "core/connections/connection_manager.hpp"

namespace ondrel::connections {

bool ConnectionManager::idle_for(const std::string& profile_id, InstantClock::duration idle,
                                 InstantClock::time_point now) const {
  std::lock_guard lock(last_use_mutex_);
  auto found = last_use_.find(profile_id);
  return found != last_use_.end() && now - found->second >= idle;
}

void ConnectionManager::forget_use(const std::string& profile_id) {
  std::lock_guard lock(last_use_mutex_);
  last_use_.erase(profile_id);
}

std::vector<std::string> ConnectionManager::take_idle_profiles(const std::set<std::string>& candidates,
                                                               const std::set<std::string>& busy,
                                                               InstantClock::duration idle,
                                                               InstantClock::time_point now) {
  std::vector<std::string> idle_ids;
  std::lock_guard lock(last_use_mutex_);
  for (const auto& id : candidates) {
    if (busy.contains(id)) {
      last_use_[id] = now;
      continue;
    }
    const auto [entry, inserted] = last_use_.try_emplace(id, now);
    if (!inserted && now - entry->second >= idle) idle_ids.push_back(id);
  }
  return idle_ids;
}

asio::awaitable<bool> ConnectionManager::has_any_registered_session(std::string profile_id) {
  {
    auto registry = co_await postgres_sessions_.lock();
    if (registry->contains(profile_id)) co_return true;
  }
  {
    auto registry = co_await mysql_sessions_.lock();
    if (registry->contains(profile_id)) co_return true;
  }
  {
    auto registry = co_await sqlite_sessions_.lock();
    if (registry->contains(profile_id)) co_return true;
  }
  auto registry = co_await sqlserver_sessions_.lock();
  co_return registry->contains(profile_id);
}

asio::awaitable<bool> ConnectionManager::holds_generation(EngineFamily family, std::string profile_id,
                                                          std::string generation) {
  auto same = [&](const auto& map) {
    auto found = map.find(profile_id);
    return found != map.end() && found->second->id() == generation;
  };
  switch (family) {
    case EngineFamily::postgres: {
      auto registry = co_await postgres_sessions_.lock();
      co_return same(*registry);
    }
    case EngineFamily::mysql: {
      auto registry = co_await mysql_sessions_.lock();
      co_return same(*registry);
    }
    case EngineFamily::sqlite: {
      auto registry = co_await sqlite_sessions_.lock();
      co_return same(*registry);
    }
    case EngineFamily::sqlserver: {
      auto registry = co_await sqlserver_sessions_.lock();
      co_return same(*registry);
    }
    case EngineFamily::duckdb: co_return false;
  }
  co_return false;
}

asio::awaitable<Expected<std::shared_ptr<DatabaseSession>, AppError>> ConnectionManager::live_postgres_session(
    std::string profile_id) {
  std::shared_ptr<DatabaseSession> session;
  {
    auto registry = co_await postgres_sessions_.lock();
    auto found = registry->find(profile_id);
    if (found == registry->end()) {
      co_return Unexpected(AppError::with_constant(ErrorCode::connection_session_not_found, kSessionGoneMessage));
    }
    if (found->second->is_connection_closed()) {
      session = std::move(found->second);
      registry->erase(found);
    } else {
      session = found->second;
    }
  }
  if (session->is_connection_closed()) {
    co_return Unexpected(AppError::with_constant(ErrorCode::connection_unavailable, kConnectionLostReconnectMessage));
  }
  record_use(profile_id);
  co_return session;
}

asio::awaitable<std::vector<std::string>> ConnectionManager::closed_postgres_profiles() {
  std::vector<std::string> closed;
  auto registry = co_await postgres_sessions_.lock();
  for (const auto& [id, session] : *registry) {
    if (session->is_connection_closed()) closed.push_back(id);
  }
  co_return closed;
}

asio::awaitable<std::set<std::string>> ConnectionManager::profiles_with_live_sessions() {
  std::set<std::string> ids;
  {
    auto registry = co_await postgres_sessions_.lock();
    for (const auto& [id, session] : *registry) {
      if (!session->is_connection_closed()) ids.insert(id);
    }
  }
  {
    auto registry = co_await mysql_sessions_.lock();
    for (const auto& entry : *registry) ids.insert(entry.first);
  }
  {
    auto registry = co_await sqlite_sessions_.lock();
    for (const auto& entry : *registry) ids.insert(entry.first);
  }
  auto registry = co_await sqlserver_sessions_.lock();
  for (const auto& entry : *registry) ids.insert(entry.first);
  co_return ids;
}

asio::awaitable<bool> ConnectionManager::postgres_session_closed(std::string profile_id) {
  auto registry = co_await postgres_sessions_.lock();
  auto found = registry->find(profile_id);
  co_return found != registry->end() && found->second->is_connection_closed();
}

asio::awaitable<void> ConnectionManager::refresh_session_liveness(WorkspaceTree& tree) {
  // Dropped sessions are let go after the locks: their connections end with their last holder.
  std::vector<std::shared_ptr<DatabaseSession>> dropped;
  auto postgres = co_await postgres_sessions_.lock();
  auto mysql = co_await mysql_sessions_.lock();
  auto sqlite = co_await sqlite_sessions_.lock();
  auto sqlserver = co_await sqlserver_sessions_.lock();
  auto duckdb = co_await duckdb_sessions_.lock();
  for (auto& workspace : tree.workspaces) {
    for (auto& environment : workspace.environments) {
      for (auto& profile : environment.connections) {
        if (auto found = postgres->find(profile.id); found != postgres->end() && found->second->is_connection_closed()) {
          dropped.push_back(std::move(found->second));
          postgres->erase(found);
          profile.state = ProfileConnectionState::offline;
          profile.statusMessage = kConnectionLostMessage;
        } else if (postgres->contains(profile.id) || mysql->contains(profile.id) || sqlite->contains(profile.id) ||
                   sqlserver->contains(profile.id) || duckdb->contains(profile.id)) {
          profile.state = ProfileConnectionState::connected;
          profile.statusMessage.reset();
        }
      }
    }
  }
  duckdb.release();
  sqlserver.release();
  sqlite.release();
  mysql.release();
  postgres.release();
}

asio::awaitable<ConnectionManager::BusyProfiles> ConnectionManager::busy_profile_ids() {
  BusyProfiles busy;
  {
    auto jobs = co_await sql_jobs_->lock();
    for (const auto& [id, handle] : *jobs) busy.running.insert(handle->session().profile_id());
  }
  std::set<TransactionKey> open_keys;
  {
    auto open = co_await open_transactions_->lock();
    for (const auto& entry : *open) open_keys.insert(entry.first);
  }
  {
    auto editors = co_await editor_sessions_.lock();
    for (const auto& [key, session] : *editors) {
      if (open_keys.contains(TransactionKey(key.editor_id, session.session_id()))) {
        busy.in_transaction.insert(key.profile_id);
      }
    }
  }
  auto lost = co_await lost_editor_sessions_.lock();
  for (const auto& [key, session_id] : *lost) {
    if (open_keys.contains(TransactionKey(key.editor_id, session_id))) busy.in_transaction.insert(key.profile_id);
  }
  co_return busy;
}

}  // namespace ondrel::connections
