#pragma once
// Loading saved profiles: the full record with its secrets for the backend, and the connection
// tree of secret-free summaries for the page.

#include <cstddef>
#include <string>
#include <vector>

#include "contracts/error.hpp"
#include "base/expected.hpp"
#include "contracts/profile_records.hpp"
#include "core/profiles/saved_profile.hpp"
#include "core/store/profile_store.hpp"

namespace ondrel::profiles {

// profile_not_found when no row has the id; profile_store_unavailable on a store failure or a
// stored number out of range.
Expected<SavedProfile, AppError> load_profile(store::ProfileStore& store, const std::string& profile_id);
Expected<SavedProfile, AppError> load_profile_locked(sqlite3* db, const std::string& profile_id);

// The loads for a list of profiles: ids equal to `primary_id` are skipped, and the list stops after
// `count` profiles. The first failing load ends it with that error.
Expected<std::vector<SavedProfile>, AppError> load_profile_list(store::ProfileStore& store,
                                                                const std::vector<std::string>& profile_ids,
                                                                const std::string& primary_id, std::size_t count);

// The name of the environment the profile belongs to.
Expected<std::string, AppError> profile_environment_name(store::ProfileStore& store, const std::string& profile_id);

// Workspaces, their environments and their profiles, each level in its stored order. Rows whose
// parent is missing are left out. The SSH secret is never selected.
Expected<WorkspaceTree, AppError> load_connection_tree(store::ProfileStore& store);
Expected<WorkspaceTree, AppError> load_connection_tree_locked(sqlite3* db);

}  // namespace ondrel::profiles
