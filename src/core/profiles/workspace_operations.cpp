#include "core/profiles/workspace_operations.hpp"

#include <set>

#include "base/status_macros.hpp"
#include "base/utf8.hpp"
#include "core/profiles/profile_loading.hpp"
#include "core/profiles/profile_validation.hpp"
#include "core/profiles/profile_writes.hpp"
#include "core/store/sqlite_connection.hpp"
#include "core/store/store_error.hpp"
#include "core/store/store_transaction.hpp"
#include "platform/random_uuid.hpp"

namespace ondrel::profiles {
namespace {

using store::Statement;

AppError unavailable() { return store::profile_store_unavailable(); }

std::optional<std::int64_t> single_int(sqlite3* db, std::string_view sql, const std::vector<std::string>& args) {
  auto q = Statement::prepare(db, sql);
  if (!q) return std::nullopt;
  for (std::size_t i = 0; i < args.size(); ++i) q->bind(static_cast<int>(i + 1), args[i]);
  auto row = q->step();
  if (!row || !*row) return std::nullopt;
  return q->column_int(0);
}

Expected<bool, AppError> exists(sqlite3* db, std::string_view sql, const std::vector<std::string>& args) {
  auto value = single_int(db, sql, args);
  if (!value) return Unexpected(unavailable());
  return *value != 0;
}

Expected<void, AppError> run(sqlite3* db, std::string_view sql, const std::vector<std::string>& args) {
  auto q = Statement::prepare(db, sql);
  if (!q) return Unexpected(unavailable());
  for (std::size_t i = 0; i < args.size(); ++i) q->bind(static_cast<int>(i + 1), args[i]);
  if (!q->run()) return Unexpected(unavailable());
  return {};
}

// Runs `body` in one transaction under the lock, then answers the tree read under a new lock.
Expected<WorkspaceTree, AppError> change(store::ProfileStore& store, const HistoryTrim& trim_history,
                                         const std::function<Expected<void, AppError>(sqlite3*)>& body) {
  ONDREL_RETURN_IF_ERROR(store.with_connection([&](sqlite3* db) -> Expected<void, AppError> {
    if (trim_history && store.history_inserts_since_trim().load() != 0) {
      ONDREL_RETURN_IF_ERROR(trim_history(db));
      store.history_inserts_since_trim().store(0);
    }
    return store::with_transaction(db, unavailable(), [&] { return body(db); });
  }));
  return load_connection_tree(store);
}

Expected<void, AppError> require_workspace(sqlite3* db, const std::string& id) {
  ONDREL_ASSIGN_OR_RETURN(auto found, exists(db, "SELECT EXISTS(SELECT 1 FROM workspaces WHERE id = ?1)", {id}));
  if (!found) return Unexpected(invalid_profile_input());
  return {};
}

Expected<std::int64_t, AppError> next_environment_sort_order(sqlite3* db, const std::string& workspace_id) {
  auto value = single_int(db, "SELECT COALESCE(MAX(sort_order) + 1, 0) FROM environments WHERE workspace_id = ?1",
                          {workspace_id});
  if (!value) return Unexpected(unavailable());
  return *value;
}

}  // namespace

Expected<WorkspaceTree, AppError> create_workspace(store::ProfileStore& store, const WorkspaceMutationRequest& request) {
  const std::string name(utf8::trim_white_space(request.name));
  if (name.empty() || !is_workspace_color(request.color)) return Unexpected(invalid_profile_input());
  return change(store, {}, [&](sqlite3* db) -> Expected<void, AppError> {
    ONDREL_RETURN_IF_ERROR(resolve_workspace_choice(db, WorkspaceChoiceRequest{std::nullopt, name, request.color}));
    return {};
  });
}

Expected<WorkspaceTree, AppError> update_workspace(store::ProfileStore& store, const std::string& workspace_id,
                                                   const WorkspaceMutationRequest& request) {
  const std::string name(utf8::trim_white_space(request.name));
  if (name.empty() || !is_workspace_color(request.color)) return Unexpected(invalid_profile_input());
  return change(store, {}, [&](sqlite3* db) -> Expected<void, AppError> {
    ONDREL_RETURN_IF_ERROR(require_workspace(db, workspace_id));
    ONDREL_ASSIGN_OR_RETURN(
        auto taken, exists(db, "SELECT EXISTS(SELECT 1 FROM workspaces WHERE id <> ?1 AND name = ?2 COLLATE NOCASE)",
                           {workspace_id, name}));
    if (taken) return Unexpected(AppError::of(ErrorCode::duplicate_workspace_name));
    if (auto set = run(db, "UPDATE workspaces SET name = ?2, color = ?3, updated_at = CURRENT_TIMESTAMP WHERE id = ?1",
                       {workspace_id, name, request.color});
        !set) {
      return set;
    }
    return run(db, "UPDATE environments SET color = ?1 WHERE workspace_id = ?2", {request.color, workspace_id});
  });
}

Expected<WorkspaceTree, AppError> delete_workspace(store::ProfileStore& store, const std::string& workspace_id,
                                                   const HistoryTrim& trim_history) {
  return change(store, trim_history, [&](sqlite3* db) -> Expected<void, AppError> {
    ONDREL_RETURN_IF_ERROR(require_workspace(db, workspace_id));
    if (auto gone = run(db,
                        "DELETE FROM connection_profiles WHERE environment_id IN "
                        "(SELECT id FROM environments WHERE workspace_id = ?1)",
                        {workspace_id});
        !gone) {
      return gone;
    }
    ONDREL_RETURN_IF_ERROR(run(db, "DELETE FROM environments WHERE workspace_id = ?1", {workspace_id}));
    return run(db, "DELETE FROM workspaces WHERE id = ?1", {workspace_id});
  });
}

Expected<std::vector<std::string>, AppError> workspace_profile_ids(store::ProfileStore& store,
                                                                   const std::string& workspace_id) {
  return store.with_connection([&](sqlite3* db) -> Expected<std::vector<std::string>, AppError> {
    ONDREL_RETURN_IF_ERROR(require_workspace(db, workspace_id));
    auto q = Statement::prepare(db,
                                "SELECT p.id FROM connection_profiles p JOIN environments e ON e.id = p.environment_id "
                                "WHERE e.workspace_id = ?1");
    if (!q) return Unexpected(unavailable());
    q->bind(1, workspace_id);
    std::vector<std::string> ids;
    while (true) {
      auto row = q->step();
      if (!row) return Unexpected(unavailable());
      if (!*row) break;
      ids.push_back(q->column_text(0));
    }
    return ids;
  });
}

Expected<WorkspaceTree, AppError> reorder_workspaces(store::ProfileStore& store, const std::vector<std::string>& ids) {
  return change(store, {}, [&](sqlite3* db) -> Expected<void, AppError> {
    auto count = single_int(db, "SELECT COUNT(*) FROM workspaces", {});
    if (!count) return Unexpected(unavailable());
    if (static_cast<std::int64_t>(ids.size()) != *count ||
        std::set<std::string>(ids.begin(), ids.end()).size() != ids.size()) {
      return Unexpected(invalid_profile_input());
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
      auto q = Statement::prepare(db, "UPDATE workspaces SET sort_order = ?1 WHERE id = ?2");
      if (!q || !q->bind(1, static_cast<std::int64_t>(i)).bind(2, ids[i]).run()) return Unexpected(unavailable());
      if (sqlite3_changes(db) != 1) return Unexpected(invalid_profile_input());
    }
    return {};
  });
}

Expected<WorkspaceTree, AppError> move_environment(store::ProfileStore& store, const std::string& environment_id,
                                                   const std::string& workspace_id) {
  return change(store, {}, [&](sqlite3* db) -> Expected<void, AppError> {
    auto q = Statement::prepare(db, "SELECT workspace_id, name FROM environments WHERE id = ?1");
    if (!q) return Unexpected(unavailable());
    q->bind(1, environment_id);
    auto row = q->step();
    if (!row) return Unexpected(unavailable());
    if (!*row) return Unexpected(invalid_profile_input());
    const std::string current = q->column_text(0);
    const std::string name = q->column_text(1);
    if (current == workspace_id) return {};
    ONDREL_RETURN_IF_ERROR(require_workspace(db, workspace_id));
    ONDREL_ASSIGN_OR_RETURN(
        auto taken,
        exists(db, "SELECT EXISTS(SELECT 1 FROM environments WHERE workspace_id = ?1 AND name = ?2 COLLATE NOCASE)",
               {workspace_id, name}));
    if (taken) return Unexpected(AppError::of(ErrorCode::duplicate_environment_name));
    ONDREL_ASSIGN_OR_RETURN(auto order, next_environment_sort_order(db, workspace_id));
    auto update = Statement::prepare(db,
                                     "UPDATE environments SET workspace_id = ?2, color = (SELECT color FROM workspaces "
                                     "WHERE id = ?2), sort_order = ?3, updated_at = CURRENT_TIMESTAMP WHERE id = ?1");
    if (!update || !update->bind(1, environment_id).bind(2, workspace_id).bind(3, order).run()) {
      return Unexpected(unavailable());
    }
    return {};
  });
}

Expected<WorkspaceTree, AppError> move_profile(store::ProfileStore& store, const std::string& profile_id,
                                               const std::string& workspace_id,
                                               const std::optional<std::string>& environment_id) {
  return change(store, {}, [&](sqlite3* db) -> Expected<void, AppError> {
    auto q = Statement::prepare(db,
                                "SELECT p.environment_id, p.custom_name, e.name, e.classification FROM connection_profiles p "
                                "JOIN environments e ON e.id = p.environment_id WHERE p.id = ?1");
    if (!q) return Unexpected(unavailable());
    q->bind(1, profile_id);
    auto row = q->step();
    if (!row) return Unexpected(unavailable());
    if (!*row) return Unexpected(store::profile_not_found());
    const std::string current = q->column_text(0);
    const std::string name = q->column_text(1);
    const std::string environment_name = q->column_text(2);
    const std::string classification = q->column_text(3);

    std::string target;
    if (environment_id) {
      ONDREL_ASSIGN_OR_RETURN(
          auto found, exists(db, "SELECT EXISTS(SELECT 1 FROM environments WHERE id = ?1 AND workspace_id = ?2)",
                             {*environment_id, workspace_id}));
      if (!found) return Unexpected(invalid_profile_input());
      target = *environment_id;
    } else {
      auto same = Statement::prepare(db,
                                     "SELECT id FROM environments WHERE workspace_id = ?1 AND name = ?2 COLLATE NOCASE "
                                     "ORDER BY sort_order LIMIT 1");
      if (!same) return Unexpected(unavailable());
      same->bind(1, workspace_id).bind(2, environment_name);
      auto hit = same->step();
      if (!hit) return Unexpected(unavailable());
      if (*hit) {
        target = same->column_text(0);
      } else {
        ONDREL_RETURN_IF_ERROR(require_workspace(db, workspace_id));
        auto id = platform::random_uuid_v4();
        auto order = next_environment_sort_order(db, workspace_id);
        if (!id) return Unexpected(unavailable());
        if (!order) return Unexpected(order.error());
        auto insert = Statement::prepare(db,
                                         "INSERT INTO environments (id, workspace_id, name, classification, color, sort_order) "
                                         "SELECT ?1, ?2, ?3, ?4, color, ?5 FROM workspaces WHERE id = ?2");
        if (!insert || !insert->bind(1, *id).bind(2, workspace_id).bind(3, environment_name).bind(4, classification)
                            .bind(5, *order).run()) {
          return Unexpected(unavailable());
        }
        target = *id;
      }
    }
    if (target == current) return {};
    ONDREL_RETURN_IF_ERROR(ensure_profile_name_free(db, target, name, std::nullopt));
    ONDREL_ASSIGN_OR_RETURN(auto order, next_profile_sort_order(db, target));
    auto update = Statement::prepare(db,
                                     "UPDATE connection_profiles SET environment_id = ?2, sort_order = ?3, "
                                     "updated_at = CURRENT_TIMESTAMP WHERE id = ?1");
    if (!update || !update->bind(1, profile_id).bind(2, target).bind(3, order).run()) return Unexpected(unavailable());
    return {};
  });
}

Expected<WorkspaceTree, AppError> delete_profile(store::ProfileStore& store, const std::string& profile_id,
                                                 const HistoryTrim& trim_history) {
  return change(store, trim_history, [&](sqlite3* db) -> Expected<void, AppError> {
    ONDREL_ASSIGN_OR_RETURN(auto found,
                            exists(db, "SELECT EXISTS(SELECT 1 FROM connection_profiles WHERE id = ?1)", {profile_id}));
    if (!found) return Unexpected(store::profile_not_found());
    return run(db, "DELETE FROM connection_profiles WHERE id = ?1", {profile_id});
  });
}

Expected<std::vector<SavedProfile>, AppError> load_all_profiles(store::ProfileStore& store) {
  ONDREL_ASSIGN_OR_RETURN(auto tree, load_connection_tree(store));
  std::vector<SavedProfile> profiles;
  for (const auto& workspace : tree.workspaces) {
    for (const auto& environment : workspace.environments) {
      for (const auto& summary : environment.connections) {
        ONDREL_ASSIGN_OR_RETURN(auto profile, load_profile(store, summary.id));
        profiles.push_back(std::move(profile));
      }
    }
  }
  return profiles;
}

}  // namespace ondrel::profiles
