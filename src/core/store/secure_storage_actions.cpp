#include "core/store/secure_storage_actions.hpp"
#include "base/status_macros.hpp"

namespace ondrel::store {

Expected<SecureStorageStatus, AppError> activate_secure_storage(const SecureStorageManager& manager,
                                                                const ProfileStoreState& state) {
  ONDREL_ASSIGN_OR_RETURN(auto store, state.store());
  ONDREL_ASSIGN_OR_RETURN(auto has_user_profiles, (store)->has_user_profiles());
  ONDREL_RETURN_IF_ERROR(manager.activate(has_user_profiles));
  return SecureStorageStatus::secured;
}

Expected<SecureStorageStatus, AppError> reset_secure_storage(
    const SecureStorageManager& manager, ProfileStoreState& state, const FeatureMigrationSteps& steps,
    const std::function<void(const std::shared_ptr<ProfileStore>&)>& after_install) {
  auto secured = manager.set_locked_data_aside(steps);
  if (!secured) return Unexpected(std::move(secured).error());
  ONDREL_ASSIGN_OR_RETURN(auto fresh, manager.reopen_store(steps));
  std::shared_ptr<ProfileStore> store = fresh;
  ONDREL_RETURN_IF_ERROR(state.install_fresh_store(store));
  if (after_install) after_install(store);
  return *secured ? SecureStorageStatus::secured : SecureStorageStatus::bootstrap;
}

}  // namespace ondrel::store
