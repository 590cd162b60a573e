#include "core/connections/connection_manager.hpp"

#include <utility>

namespace ondrel::connections {

namespace {

// The path's components without the "." ones past the first, so that repeated separators, a
// trailing separator and inner "." make no difference.
std::vector<std::filesystem::path> comparable_components(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> components;
  for (const auto& component : path) {
    const bool current_dir = component == ".";
    if ((current_dir || component.empty()) && !components.empty()) continue;
    components.push_back(component);
  }
  return components;
}

}  // namespace

ConnectionManager::ConnectionManager(EngineConnectors connectors, sql_jobs::SqlRunEngines run_engines)
    : connectors_(std::move(connectors)),
      run_engines_(std::move(run_engines)),
      sql_jobs_(std::make_shared<Guarded<std::map<std::string, std::shared_ptr<SqlRunHandle>>>>()),
      open_transactions_(std::make_shared<Guarded<std::map<TransactionKey, SqlTransactionStatus>>>()),
      rolled_back_transactions_(std::make_shared<Guarded<std::set<TransactionKey>>>()) {
  gate_.add_quit_check([this]() { return quit_blockers(); });
}

void ConnectionManager::add_editor_end_listener(EditorEndListener listener) {
  editor_end_listeners_.push_back(std::move(listener));
}

void ConnectionManager::editor_ended(const std::string& editor_id, const std::string& session_id) const {
  for (const auto& listener : editor_end_listeners_) listener(editor_id, session_id);
}

bool ConnectionManager::set_sample_database_path(std::filesystem::path path) {
  std::lock_guard lock(sample_mutex_);
  if (sample_database_path_) return false;
  sample_database_path_ = std::move(path);
  return true;
}

std::optional<std::filesystem::path> ConnectionManager::sample_database_path() const {
  std::lock_guard lock(sample_mutex_);
  return sample_database_path_;
}

bool ConnectionManager::is_sample_database_file(const std::filesystem::path& path) const {
  const auto sample = sample_database_path();
  if (!sample) return false;
  if (sample->native() == path.native()) return true;
  return comparable_components(*sample) == comparable_components(path);
}

void ConnectionManager::record_use(const std::string& profile_id) {
  const auto now = InstantClock::now();
  std::lock_guard lock(last_use_mutex_);
  last_use_[profile_id] = now;
}

std::map<std::string, ConnectionManager::InstantClock::time_point> ConnectionManager::last_use_times() const {
  std::lock_guard lock(last_use_mutex_);
  return last_use_;
}

namespace {

// The lookup of the registries whose engines mark a session closed: a dead entry is dropped on the
// way and never answered.
template <class Session, class Map, class IsDead>
std::shared_ptr<Session> take_unless_dead(Map& map, const std::string& profile_id, IsDead is_dead) {
  auto found = map.find(profile_id);
  if (found == map.end()) return nullptr;
  if (is_dead(*found->second)) {
    map.erase(found);
    return nullptr;
  }
  return found->second;
}

// Removes the entry and answers its value (empty when there was none).
template <class Map>
typename Map::mapped_type take_entry(Map& map, const std::string& key) {
  auto found = map.find(key);
  if (found == map.end()) return {};
  auto value = std::move(found->second);
  map.erase(found);
  return value;
}

template <class Map>
auto plain_lookup(Map& map, const std::string& profile_id) -> typename Map::mapped_type {
  auto found = map.find(profile_id);
  return found == map.end() ? nullptr : found->second;
}

}  // namespace

asio::awaitable<std::shared_ptr<SqlServerSession>> ConnectionManager::find_sqlserver_session(std::string profile_id) {
  auto registry = co_await sqlserver_sessions_.lock();
  co_return take_unless_dead<SqlServerSession>(*registry, profile_id,
                                              [](const SqlServerSession& session) { return session.marked_closed(); });
}

asio::awaitable<std::shared_ptr<MysqlSession>> ConnectionManager::find_mysql_session(std::string profile_id) {
  auto registry = co_await mysql_sessions_.lock();
  // A session whose server went away is purged too, so that opening the profile reconnects
  // instead of answering "connected" for a connection that cannot work.
  co_return take_unless_dead<MysqlSession>(*registry, profile_id,
                                          [](MysqlSession& session) { return session.is_unusable(); });
}

asio::awaitable<std::shared_ptr<DatabaseSession>> ConnectionManager::find_postgres_session(std::string profile_id) {
  auto registry = co_await postgres_sessions_.lock();
  co_return plain_lookup(*registry, profile_id);
}

asio::awaitable<std::shared_ptr<SqliteSession>> ConnectionManager::find_sqlite_session(std::string profile_id) {
  auto registry = co_await sqlite_sessions_.lock();
  co_return plain_lookup(*registry, profile_id);
}

asio::awaitable<bool> ConnectionManager::has_registered_session(EngineFamily family, std::string profile_id) {
  switch (family) {
    case EngineFamily::postgres: {
      auto registry = co_await postgres_sessions_.lock();
      co_return registry->contains(profile_id);
    }
    case EngineFamily::mysql: {
      auto registry = co_await mysql_sessions_.lock();
      co_return registry->contains(profile_id);
    }
    case EngineFamily::sqlite: {
      auto registry = co_await sqlite_sessions_.lock();
      co_return registry->contains(profile_id);
    }
    case EngineFamily::sqlserver: {
      auto registry = co_await sqlserver_sessions_.lock();
      co_return registry->contains(profile_id);
    }
    case EngineFamily::duckdb: {
      auto registry = co_await duckdb_sessions_.lock();
      co_return registry->contains(profile_id);
    }
  }
  co_return false;
}

asio::awaitable<ProfileConnectionStatus> ConnectionManager::register_session(std::string profile_id,
                                                                            SessionRef session) {
  record_use(profile_id);
  // The replaced session is dropped after the registry's lock is given back: its connection ends
  // when its last holder lets go.
  SessionRef::Payload replaced = std::shared_ptr<DatabaseSession>();
  if (auto* postgres = std::get_if<std::shared_ptr<DatabaseSession>>(&session.payload())) {
    auto registry = co_await postgres_sessions_.lock();
    replaced = std::exchange((*registry)[profile_id], *postgres);
  } else if (auto* mysql = std::get_if<std::shared_ptr<MysqlSession>>(&session.payload())) {
    auto registry = co_await mysql_sessions_.lock();
    replaced = std::exchange((*registry)[profile_id], *mysql);
  } else if (auto* sqlite = std::get_if<std::shared_ptr<SqliteSession>>(&session.payload())) {
    auto registry = co_await sqlite_sessions_.lock();
    replaced = std::exchange((*registry)[profile_id], *sqlite);
  } else if (auto* sqlserver = std::get_if<std::shared_ptr<SqlServerSession>>(&session.payload())) {
    auto registry = co_await sqlserver_sessions_.lock();
    replaced = std::exchange((*registry)[profile_id], *sqlserver);
  }
  co_return ProfileConnectionStatus::connected(std::move(profile_id));
}

asio::awaitable<std::shared_ptr<runtime::AsyncMutex>> ConnectionManager::profile_open_lock(
    const std::string& profile_id) {
  auto locks = co_await profile_open_locks_.lock();
  auto& entry = (*locks)[profile_id];
  if (!entry) entry = std::make_shared<runtime::AsyncMutex>();
  co_return entry;
}

asio::awaitable<Expected<std::optional<SessionRef>, AppError>> ConnectionManager::live_registered_session(
    EngineFamily family, const std::string& profile_id) {
  std::optional<SessionRef> found;
  switch (family) {
    case EngineFamily::postgres:
      if (auto session = co_await find_postgres_session(profile_id)) found.emplace(SessionRef::Payload(session));
      break;
    case EngineFamily::mysql:
      if (auto session = co_await find_mysql_session(profile_id)) found.emplace(SessionRef::Payload(session));
      break;
    case EngineFamily::sqlite:
      if (auto session = co_await find_sqlite_session(profile_id)) found.emplace(SessionRef::Payload(session));
      break;
    case EngineFamily::sqlserver:
      if (auto session = co_await find_sqlserver_session(profile_id)) found.emplace(SessionRef::Payload(session));
      break;
    case EngineFamily::duckdb:
      co_return Unexpected(AppError::with_constant(ErrorCode::connection_invalid_input, kDuckdbUnavailableMessage));
  }
  co_return found;
}

asio::awaitable<Expected<ProfileConnectionStatus, AppError>> ConnectionManager::open_profile_session(
    const profiles::SavedProfile& profile) {
  record_use(profile.id);
  const auto family = engine_family_of(profile.engine);
  // A tag from a newer or damaged store is refused by name: connecting it as some other engine
  // would send its credentials to a server of the wrong kind.
  if (!family) co_return Unexpected(unsupported_engine_error(profile.engine));
  if (*family == EngineFamily::duckdb) {
    co_return Unexpected(AppError::with_constant(ErrorCode::connection_invalid_input, kDuckdbUnavailableMessage));
  }

  auto open_lock = co_await profile_open_lock(profile.id);
  auto serialised = co_await open_lock->lock();
  co_await prune_closed_sessions(profile.id);

  ONDREL_CO_ASSIGN_OR_RETURN(auto existing, co_await live_registered_session(*family, profile.id));
  if (existing) co_return ProfileConnectionStatus::connected(profile.id);

  auto* connector = connectors_.for_family(*family);
  if (connector == nullptr) co_return Unexpected(engine_not_available_error(profile.engine));
  const auto epoch_before = co_await profile_epoch(profile.id);
  ONDREL_CO_ASSIGN_OR_RETURN(auto opened, co_await connector->open_session(profile));
  // A save, lock or disconnect of the profile while it connected wins: the new connection may
  // carry the settings (or the lock) from before the change, so it is not published.
  if (co_await profile_epoch(profile.id) != epoch_before) {
    co_await opened.close_connection();
    co_return Unexpected(AppError::with_constant(ErrorCode::connection_session_not_found, kSessionGoneMessage));
  }
  co_return co_await register_session(profile.id, std::move(opened));
}

asio::awaitable<ProfileConnectionStatus> ConnectionManager::disconnect_profile(std::string profile_id) {
  co_await refresh_profile_sessions(profile_id);
  co_return ProfileConnectionStatus::disconnected(std::move(profile_id));
}

asio::awaitable<void> ConnectionManager::refresh_profile_sessions(std::string profile_id) {
  // First, so that an editor or shared session still opening for the profile is not published.
  {
    auto epochs = co_await session_epochs_.lock();
    ++(*epochs)[profile_id];
  }
  {
    auto plans = co_await sql_plans_.lock();
    std::erase_if(*plans, [&](const auto& entry) { return entry.second.profile_id == profile_id; });
  }

  std::vector<EditorSession> to_close;
  std::shared_ptr<DatabaseSession> postgres;
  {
    auto registry = co_await postgres_sessions_.lock();
    postgres = take_entry(*registry, profile_id);
  }
  // The other engines' shared sessions are let go, not closed: a command still using one finishes
  // with it, and its connection ends with the last holder.
  {
    auto registry = co_await mysql_sessions_.lock();
    take_entry(*registry, profile_id);
  }
  {
    auto registry = co_await sqlite_sessions_.lock();
    take_entry(*registry, profile_id);
  }
  {
    auto registry = co_await sqlserver_sessions_.lock();
    take_entry(*registry, profile_id);
  }
  {
    auto registry = co_await duckdb_sessions_.lock();
    take_entry(*registry, profile_id);
  }
  {
    auto editors = co_await editor_sessions_.lock();
    for (auto it = editors->begin(); it != editors->end();) {
      if (it->second.profile_id() == profile_id) {
        editor_ended(it->first.editor_id, it->second.session_id());
        to_close.push_back(std::move(it->second));
        it = editors->erase(it);
      } else {
        ++it;
      }
    }
  }

  std::vector<std::shared_ptr<SqlRunHandle>> jobs;
  {
    auto table = co_await sql_jobs_->lock();
    for (const auto& [id, handle] : *table) {
      if (handle->session().profile_id() == profile_id) jobs.push_back(handle);
    }
  }
  for (auto& handle : jobs) {
    if (co_await handle->request_cancel()) handle->batch_window().close();
  }
  jobs.clear();

  if (postgres) postgres->close_connection();
  for (const auto& session : to_close) co_await session.close_connection();

  std::vector<TransactionKey> forgotten;
  {
    auto lost = co_await lost_editor_sessions_.lock();
    for (auto it = lost->begin(); it != lost->end();) {
      if (it->first.profile_id == profile_id) {
        forgotten.emplace_back(it->first.editor_id, it->second);
        it = lost->erase(it);
      } else {
        ++it;
      }
    }
  }
  if (!forgotten.empty()) {
    auto rolled_back = co_await rolled_back_transactions_->lock();
    for (const auto& key : forgotten) rolled_back->erase(key);
  }
}

asio::awaitable<Expected<void, AppError>> ConnectionManager::quit_blockers() {
  {
    auto jobs = co_await sql_jobs_->lock();
    if (!jobs->empty()) {
      co_return Unexpected(AppError::with_constant(ErrorCode::sql_transaction_invalid_state, kSqlQueriesRunningMessage));
    }
  }
  std::vector<EditorSession> editors;
  {
    auto table = co_await editor_sessions_.lock();
    for (const auto& [key, session] : *table) editors.push_back(session);
  }
  for (auto& session : editors) {
    auto closable = co_await check_editor_closable(session);
    if (!closable) co_return Unexpected(std::move(closable).error());
  }
  co_return Expected<void, AppError>();
}

}  // namespace ondrel::connections
