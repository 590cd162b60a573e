#pragma once
// The workspace and environment tree: creating, renaming, recolouring, deleting and reordering
// workspaces, moving environments and profiles, deleting profiles. Every change runs in one store
// transaction and answers the whole tree read afresh.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "contracts/error.hpp"
#include "base/expected.hpp"
#include "contracts/profile_records.hpp"
#include "core/profiles/saved_profile.hpp"
#include "core/store/profile_store.hpp"

namespace ondrel::profiles {

struct WorkspaceMutationRequest {
  std::string name;
  std::string color;
};

// Trims the query history before a delete when inserts happened since the last trim. Empty: no trim.
using HistoryTrim = std::function<Expected<void, AppError>(sqlite3*)>;

Expected<WorkspaceTree, AppError> create_workspace(store::ProfileStore& store, const WorkspaceMutationRequest& request);
Expected<WorkspaceTree, AppError> update_workspace(store::ProfileStore& store, const std::string& workspace_id,
                                                   const WorkspaceMutationRequest& request);
Expected<WorkspaceTree, AppError> delete_workspace(store::ProfileStore& store, const std::string& workspace_id,
                                                   const HistoryTrim& trim_history = {});
Expected<std::vector<std::string>, AppError> workspace_profile_ids(store::ProfileStore& store,
                                                                   const std::string& workspace_id);
Expected<WorkspaceTree, AppError> reorder_workspaces(store::ProfileStore& store, const std::vector<std::string>& ids);
Expected<WorkspaceTree, AppError> move_environment(store::ProfileStore& store, const std::string& environment_id,
                                                   const std::string& workspace_id);
Expected<WorkspaceTree, AppError> move_profile(store::ProfileStore& store, const std::string& profile_id,
                                               const std::string& workspace_id,
                                               const std::optional<std::string>& environment_id);
Expected<WorkspaceTree, AppError> delete_profile(store::ProfileStore& store, const std::string& profile_id,
                                                 const HistoryTrim& trim_history = {});
// Every saved profile with its secrets, in tree order; the first failing load ends the walk.
Expected<std::vector<SavedProfile>, AppError> load_all_profiles(store::ProfileStore& store);

}  // namespace ondrel::profiles
