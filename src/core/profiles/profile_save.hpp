#pragma once
// Saving a profile from the connection dialog (new or edited), changing its placement and name,
// and its write lock. Each write runs in one store transaction: a failure leaves nothing behind,
// not even a workspace or environment the same call was about to create.

#include <optional>
#include <string>

#include "contracts/error.hpp"
#include "base/expected.hpp"
#include "core/profiles/profile_validation.hpp"
#include "core/profiles/saved_profile.hpp"
#include "core/store/profile_store.hpp"

namespace ondrel::profiles {

struct ProfileSaveInput {
  std::string profile_id;  // made by the command for a new profile
  bool is_edit = false;
  std::string engine;
  WorkspaceChoiceRequest workspace;
  EnvironmentChoiceRequest environment;
  std::string custom_name;
  PostgresConnectionRequest connection;
  std::optional<bool> locked;  // new profiles only; absent means locked
};

struct UpdateProfileDetailsRequest {
  std::string profile_id;
  WorkspaceChoiceRequest workspace;
  EnvironmentChoiceRequest environment;
  std::string custom_name;
};

struct SavedProfilePlacement {
  std::string profile_id;
  std::string workspace_id;
  std::string environment_id;
};

Expected<SavedProfilePlacement, AppError> save_profile(store::ProfileStore& store, const ProfileSaveInput& input);
Expected<SavedProfilePlacement, AppError> update_profile_details(store::ProfileStore& store,
                                                                 const UpdateProfileDetailsRequest& request);
Expected<SavedProfile, AppError> set_profile_locked(store::ProfileStore& store, const std::string& profile_id, bool locked);

}  // namespace ondrel::profiles
