// Taking a profile's dead connections out before its session is opened or reused: a closed
// PostgreSQL shared session and every closed editor session, recorded as editors lost exactly as
// check_editor_session records one.

#include "core/connections/connection_manager.hpp"

namespace ondrel::connections {

asio::awaitable<bool> ConnectionManager::prune_closed_sessions(std::string profile_id) {
  std::vector<EditorSession> to_close;
  bool shared_session_closed = false;
  {
    auto registry = co_await postgres_sessions_.lock();
    if (auto found = registry->find(profile_id); found != registry->end() && found->second->is_connection_closed()) {
      to_close.emplace_back(std::move(found->second));
      registry->erase(found);
      shared_session_closed = true;
    }
  }

  std::set<std::string> removed_editors;
  {
    auto editors = co_await editor_sessions_.lock();
    std::vector<EditorKey> closed_keys;
    for (const auto& [key, session] : *editors) {
      if (session.profile_id() == profile_id && session.is_closed()) closed_keys.push_back(key);
    }
    auto lost = co_await lost_editor_sessions_.lock();
    for (const auto& key : closed_keys) {
      auto found = editors->find(key);
      if (found == editors->end()) continue;
      EditorSession removed = std::move(found->second);
      editors->erase(found);
      (*lost)[key] = removed.session_id();
      co_await note_rolled_back_transaction(key.editor_id, removed.session_id());
      editor_ended(key.editor_id, removed.session_id());
      removed_editors.insert(key.editor_id);
      to_close.push_back(std::move(removed));
    }
  }
  if (to_close.empty()) co_return false;

  if (!removed_editors.empty()) co_await drop_plans_of_editors(profile_id, removed_editors);
  std::set<std::string> session_ids;
  for (const auto& session : to_close) session_ids.insert(session.session_id());
  co_await cancel_jobs_on(session_ids, true);
  for (const auto& session : to_close) co_await session.close_connection();
  co_return shared_session_closed;
}

asio::awaitable<void> ConnectionManager::cancel_jobs_on(const std::set<std::string>& session_ids,
                                                        bool close_batch_windows) {
  std::vector<std::shared_ptr<SqlRunHandle>> handles;
  {
    auto jobs = co_await sql_jobs_->lock();
    for (const auto& [id, handle] : *jobs) {
      if (session_ids.contains(handle->session_id())) handles.push_back(handle);
    }
  }
  // Asked, not awaited: the jobs end on their own.
  for (auto& handle : handles) {
    const bool changed = co_await handle->request_cancel();
    if (changed && close_batch_windows) handle->batch_window().close();
  }
}

asio::awaitable<void> ConnectionManager::register_sql_job(std::string job_id, std::shared_ptr<SqlRunHandle> handle) {
  auto jobs = co_await sql_jobs_->lock();
  jobs->insert_or_assign(std::move(job_id), std::move(handle));
}

asio::awaitable<std::shared_ptr<SqlRunHandle>> ConnectionManager::find_sql_job(std::string job_id) {
  auto jobs = co_await sql_jobs_->lock();
  auto found = jobs->find(job_id);
  co_return found == jobs->end() ? nullptr : found->second;
}

asio::awaitable<void> ConnectionManager::remove_sql_job(std::string job_id) {
  std::shared_ptr<SqlRunHandle> removed;
  auto jobs = co_await sql_jobs_->lock();
  if (auto found = jobs->find(job_id); found != jobs->end()) {
    removed = std::move(found->second);
    jobs->erase(found);
  }
}

asio::awaitable<void> ConnectionManager::remove_sql_job_if(std::string job_id, std::shared_ptr<SqlRunHandle> handle) {
  std::shared_ptr<SqlRunHandle> removed;
  auto jobs = co_await sql_jobs_->lock();
  if (auto found = jobs->find(job_id); found != jobs->end() && found->second == handle) {
    removed = std::move(found->second);
    jobs->erase(found);
  }
}

asio::awaitable<void> ConnectionManager::store_sql_plan(std::string plan_id, SqlPlan plan) {
  auto plans = co_await sql_plans_.lock();
  plans->insert_or_assign(std::move(plan_id), std::move(plan));
}

asio::awaitable<std::optional<SqlPlan>> ConnectionManager::find_sql_plan(std::string plan_id) {
  auto plans = co_await sql_plans_.lock();
  auto found = plans->find(plan_id);
  if (found == plans->end()) co_return std::nullopt;
  co_return found->second;
}

asio::awaitable<std::optional<std::string>> ConnectionManager::sql_plan_profile(std::string plan_id) {
  auto plans = co_await sql_plans_.lock();
  auto found = plans->find(plan_id);
  if (found == plans->end()) co_return std::nullopt;
  co_return found->second.profile_id;
}

asio::awaitable<std::optional<SqlPlan>> ConnectionManager::take_sql_plan(std::string plan_id) {
  std::optional<SqlPlan> taken;
  auto plans = co_await sql_plans_.lock();
  if (auto found = plans->find(plan_id); found != plans->end()) {
    taken.emplace(std::move(found->second));
    plans->erase(found);
  }
  co_return taken;
}

asio::awaitable<void> ConnectionManager::record_transaction_status(std::string editor_id, std::string session_id,
                                                                   SqlTransactionStatus status) {
  TransactionKey key(std::move(editor_id), std::move(session_id));
  auto open = co_await open_transactions_->lock();
  if (may_hold_open_transaction(status)) {
    open->insert_or_assign(std::move(key), status);
  } else {
    open->erase(key);
  }
}

asio::awaitable<std::optional<SqlTransactionStatus>> ConnectionManager::open_transaction_status(
    std::string editor_id, std::string session_id) {
  auto open = co_await open_transactions_->lock();
  auto found = open->find(TransactionKey(std::move(editor_id), std::move(session_id)));
  if (found == open->end()) co_return std::nullopt;
  co_return found->second;
}

}  // namespace ondrel::connections
