// The table list of a profile's open session for the object tree: found in the registries, read
// once per session and kept, read again on refresh, and answered only while the session that
// produced it is still the profile's.

#include <chrono>

#include "core/connections/connection_manager.hpp"
#include "core/runtime/deadline.hpp"
#include "core/settings/process_settings.hpp"

namespace ondrel::connections {
namespace {

constexpr auto kTableListLimit = std::chrono::seconds(15);

// What the listing frame needs of a session of any engine.
struct ListedSession {
  EngineFamily family = EngineFamily::postgres;
  std::string generation;
  runtime::AsyncMutex* operation_lock = nullptr;
  TableListCache* cache = nullptr;
  std::optional<SessionRef> session;
};

template <class Session>
ListedSession listed(EngineFamily family, const std::shared_ptr<Session>& session, runtime::AsyncMutex& lock) {
  return ListedSession{family, session->id(), &lock, &session->table_list(), SessionRef(SessionRef::Payload(session))};
}

AppError session_gone() {
  return AppError::with_constant(ErrorCode::connection_session_not_found, kSessionGoneMessage);
}

}  // namespace

asio::awaitable<Expected<CatalogSchemas, AppError>> ConnectionManager::load_table_metadata(std::string profile_id,
                                                                                            bool refresh) {
  ListedSession found;
  if (auto sqlite = co_await find_sqlite_session(profile_id)) {
    found = listed(EngineFamily::sqlite, sqlite, sqlite->operation_lock());
  } else if (auto mysql = co_await find_mysql_session(profile_id)) {
    found = listed(EngineFamily::mysql, mysql, mysql->operation_lock());
  } else if (auto sqlserver = co_await find_sqlserver_session(profile_id)) {
    found = listed(EngineFamily::sqlserver, sqlserver, sqlserver->operation_lock());
  } else {
    ONDREL_CO_ASSIGN_OR_RETURN(auto postgres, co_await live_postgres_session(profile_id));
    found = listed(EngineFamily::postgres, postgres, postgres->first_session_lock());
  }

  {
    // Two listings of one session run one after the other; a caller that waited behind a listing
    // finds its result in the cache.
    auto operation = co_await found.operation_lock->lock();
    if (!refresh) {
      auto cached = co_await found.cache->lock();
      if (*cached) co_return **cached;
    }
    auto* connector = connectors_.for_family(found.family);
    if (connector == nullptr) co_return Unexpected(AppError::of(ErrorCode::sql_unsupported_engine));
    // A SQLite file is read on the blocking pool without a time limit; the servers get 15 s times
    // the timeout multiplier.
    Limits limits;
    if (found.family != EngineFamily::sqlite) {
      limits.deadline = runtime::command_deadline(kTableListLimit, settings::current_timeout_multiplier());
    }
    auto list = co_await connector->list_tables(*found.session, std::move(limits));
    if (!list) co_return Unexpected(std::move(list).error());
    auto cached = co_await found.cache->lock();
    *cached = *list;
    cached.release();
    operation.release();
    // The session may have been closed and replaced while it was read: its list is no answer for
    // the profile's current session.
    if (!co_await holds_generation(found.family, profile_id, found.generation)) co_return Unexpected(session_gone());
    co_return std::move(*list);
  }
}

}  // namespace ondrel::connections
