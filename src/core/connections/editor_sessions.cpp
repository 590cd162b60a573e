// Handing out editor sessions: the fast path finds the live session under two short map locks; a
// missing or lost session is replaced under a per-editor lock, so one editor never opens two
// connections at once, and a change of the profile while the new connection opens wins over it.

#include "core/connections/connection_manager.hpp"

#include <exception>

#include <asio/this_coro.hpp>

namespace ondrel::connections {

namespace {

AppError plan_expired() { return AppError::of(ErrorCode::sql_plan_expired); }
AppError editor_unconfirmed() { return AppError::of(ErrorCode::sql_transaction_disconnected); }
AppError connection_lost() {
  return AppError::with_constant(ErrorCode::sql_transaction_disconnected, kConnectionLostRunAgainMessage);
}

bool is_plain_connection_loss(const AppError& error) {
  return error.code() == ErrorCode::sql_transaction_disconnected && error.message() == kConnectionLostRunAgainMessage;
}

}  // namespace

asio::awaitable<std::uint64_t> ConnectionManager::profile_epoch(std::string profile_id) {
  auto epochs = co_await session_epochs_.lock();
  auto found = epochs->find(profile_id);
  co_return found == epochs->end() ? 0 : found->second;
}

asio::awaitable<void> ConnectionManager::note_rolled_back_transaction(std::string editor_id, std::string session_id) {
  TransactionKey key(std::move(editor_id), std::move(session_id));
  bool was_open = false;
  {
    auto open = co_await open_transactions_->lock();
    auto found = open->find(key);
    was_open = found != open->end() && found->second != SqlTransactionStatus::idle;
  }
  if (!was_open) co_return;
  auto rolled_back = co_await rolled_back_transactions_->lock();
  rolled_back->insert(std::move(key));
}

asio::awaitable<std::size_t> ConnectionManager::editors_opening() {
  auto locks = co_await editor_open_locks_.lock();
  co_return locks->size();
}

asio::awaitable<void> ConnectionManager::mark_editor_unconfirmed(std::string editor_id) {
  auto unconfirmed = co_await unconfirmed_editors_.lock();
  unconfirmed->insert(std::move(editor_id));
}

asio::awaitable<void> ConnectionManager::forget_unconfirmed_editor(std::string editor_id) {
  auto unconfirmed = co_await unconfirmed_editors_.lock();
  unconfirmed->erase(editor_id);
}

asio::awaitable<Expected<std::optional<EditorSession>, AppError>> ConnectionManager::check_editor_session(
    EditorKey key) {
  {
    auto unconfirmed = co_await unconfirmed_editors_.lock();
    if (unconfirmed->contains(key.editor_id)) co_return Unexpected(editor_unconfirmed());
  }
  std::optional<EditorSession> removed;
  {
    auto editors = co_await editor_sessions_.lock();
    auto found = editors->find(key);
    if (found == editors->end()) co_return std::optional<EditorSession>();
    if (found->second.profile_id() != key.profile_id) co_return Unexpected(plan_expired());
    if (!found->second.is_closed()) co_return std::optional<EditorSession>(found->second);

    removed.emplace(std::move(found->second));
    editors->erase(found);
    {
      auto lost = co_await lost_editor_sessions_.lock();
      (*lost)[key] = removed->session_id();
    }
    co_await note_rolled_back_transaction(key.editor_id, removed->session_id());
    editor_ended(key.editor_id, removed->session_id());
  }
  std::set<std::string> editor_ids{key.editor_id};
  co_await drop_plans_of_editors(key.profile_id, editor_ids);
  co_await removed->close_connection();
  co_return Unexpected(connection_lost());
}

asio::awaitable<void> ConnectionManager::drop_plans_of_editors(const std::string& profile_id,
                                                               const std::set<std::string>& editor_ids) {
  auto plans = co_await sql_plans_.lock();
  std::erase_if(*plans, [&](const auto& entry) {
    return entry.second.profile_id == profile_id && editor_ids.contains(entry.second.editor_id);
  });
}

asio::awaitable<Expected<EditorSession, AppError>> ConnectionManager::acquire_editor_session(
    const profiles::SavedProfile& profile, std::string editor_id, std::string profile_id,
    bool consume_rollback_notice) {
  if (profile_id != profile.id) co_return Unexpected(plan_expired());
  EditorKey key{std::move(profile_id), std::move(editor_id)};

  // Fast path: no per-editor lock, nothing opened.
  {
    auto checked = co_await check_editor_session(key);
    if (checked && *checked) co_return std::move(**checked);
    if (!checked && !is_plain_connection_loss(checked.error())) co_return Unexpected(std::move(checked).error());
  }

  // A session lost with a transaction open is reported, not silently replaced.
  std::optional<std::string> lost_session;
  {
    auto lost = co_await lost_editor_sessions_.lock();
    if (auto found = lost->find(key); found != lost->end()) lost_session = found->second;
  }
  if (lost_session) {
    TransactionKey notice(key.editor_id, *lost_session);
    bool present = false;
    {
      auto rolled_back = co_await rolled_back_transactions_->lock();
      present = consume_rollback_notice ? rolled_back->erase(notice) > 0 : rolled_back->contains(notice);
    }
    if (present) {
      co_return Unexpected(
          AppError::with_constant(ErrorCode::sql_transaction_disconnected, kConnectionLostRolledBackMessage));
    }
  }

  std::shared_ptr<runtime::AsyncMutex> open_lock;
  {
    auto locks = co_await editor_open_locks_.lock();
    auto& entry = (*locks)[key];
    if (!entry) entry = std::make_shared<runtime::AsyncMutex>();
    open_lock = entry;
  }
  std::optional<Expected<EditorSession, AppError>> answer;
  std::exception_ptr failure;
  try {
    auto serialised = co_await open_lock->lock();
    answer.emplace(co_await open_editor_session_locked(profile, key));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // A caller dropped while it waited or opened still leaves the lock table clean; the rest of
    // its task is over, so its cancellation may not stop this last step.
    co_await asio::this_coro::reset_cancellation_state();
  }
  co_await drop_editor_open_lock(key, open_lock);
  if (failure) std::rethrow_exception(failure);
  co_return std::move(*answer);
}

// Steps under the per-editor lock: check again, open, publish unless stale.
asio::awaitable<Expected<EditorSession, AppError>> ConnectionManager::open_editor_session_locked(
    const profiles::SavedProfile& profile, const EditorKey& key) {
  {
    auto checked = co_await check_editor_session(key);
    if (!checked) co_return Unexpected(std::move(checked).error());
    if (*checked) co_return std::move(**checked);
  }
  const auto epoch_before = co_await profile_epoch(key.profile_id);
  {
    auto lost = co_await lost_editor_sessions_.lock();
    lost->erase(key);
  }

  const auto family = engine_family_of(profile.engine);
  if (family == EngineFamily::duckdb) {
    // No DuckDB connection exists in this build: whatever the shared session says, the editor gets
    // none.
    auto opened = co_await open_profile_session(profile);
    if (!opened) co_return Unexpected(std::move(opened).error());
    co_return Unexpected(AppError::with_constant(ErrorCode::connection_session_not_found, kSessionGoneMessage));
  }
  auto* connector = family ? connectors_.for_family(*family) : nullptr;
  if (connector == nullptr) {
    co_return Unexpected(family ? engine_not_available_error(profile.engine)
                                : unsupported_engine_error(profile.engine));
  }
  ONDREL_CO_ASSIGN_OR_RETURN(auto opened, co_await connector->open_editor_session(profile));

  enum class Publish { published, existing, stale } outcome = Publish::published;
  std::optional<EditorSession> existing;
  {
    auto editors = co_await editor_sessions_.lock();
    bool stale = co_await profile_epoch(key.profile_id) != epoch_before;
    if (!stale) {
      auto unconfirmed = co_await unconfirmed_editors_.lock();
      stale = unconfirmed->contains(key.editor_id);
    }
    if (auto found = editors->find(key); found != editors->end()) {
      outcome = Publish::existing;
      existing.emplace(found->second);
    } else if (stale) {
      outcome = Publish::stale;
    } else {
      editors->insert_or_assign(key, opened);
    }
  }
  if (outcome == Publish::published) co_return std::move(opened);
  co_await opened.close_connection();
  if (outcome == Publish::existing) co_return std::move(*existing);
  co_return Unexpected(AppError::with_constant(ErrorCode::connection_session_not_found, kSessionGoneMessage));
}

asio::awaitable<void> ConnectionManager::drop_editor_open_lock(const EditorKey& key,
                                                               std::shared_ptr<runtime::AsyncMutex>& lock) {
  auto locks = co_await editor_open_locks_.lock();
  // Two holders left (the table and this call): nobody else is acquiring for this editor.
  if (auto found = locks->find(key); found != locks->end() && found->second == lock && lock.use_count() == 2) {
    locks->erase(found);
  }
  lock.reset();
}

}  // namespace ondrel::connections
