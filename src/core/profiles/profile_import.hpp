#pragma once
// Writing the connections picked in an import: all of them in one store transaction, or none.

#include <optional>
#include <string>
#include <vector>

#include "contracts/error.hpp"
#include "base/expected.hpp"
#include "core/profiles/profile_validation.hpp"
#include "core/profiles/saved_profile.hpp"
#include "core/store/profile_store.hpp"

namespace ondrel::profiles {

struct ImportConnectionRequest {
  std::string candidateId;
  std::string engine;
  std::string customName;
  PostgresConnectionRequest connection;
  bool locked = false;
  std::optional<std::string> serverGroup;
};

struct ImportedProfiles {
  std::string workspace_id;
  std::string environment_id;
  std::vector<std::string> profile_ids;
};

// The group an imported connection lands under: trimmed, cut to 80 characters, trimmed again;
// none when empty.
std::optional<std::string> import_group_name(const std::optional<std::string>& server_group);

Expected<ImportedProfiles, AppError> insert_imported_profiles(store::ProfileStore& store,
                                                              const WorkspaceChoiceRequest& workspace,
                                                              const EnvironmentChoiceRequest& environment,
                                                              const std::vector<ImportConnectionRequest>& items);

}  // namespace ondrel::profiles
