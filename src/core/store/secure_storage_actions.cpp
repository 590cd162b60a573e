#include "core/store/secure_storage_actions.hpp"

namespace ondrel::store {

Expected<SecureStorageStatus, AppError> activate_secure_storage(const SecureStorageManager& manager,
                                                                const ProfileStoreState& state) {
  auto store = state.store();
  if (!store) return Unexpected(std::move(store).error());
  auto has_user_profiles = (*store)->has_user_profiles();
  if (!has_user_profiles) return Unexpected(std::move(has_user_profiles).error());
  auto activated = manager.activate(*has_user_profiles);
  if (!activated) return Unexpected(std::move(activated).error());
  return SecureStorageStatus::secured;
}

Expected<SecureStorageStatus, AppError> reset_secure_storage(
    const SecureStorageManager& manager, ProfileStoreState& state, const FeatureMigrationSteps& steps,
    const std::function<void(const std::shared_ptr<ProfileStore>&)>& after_install) {
  auto secured = manager.set_locked_data_aside(steps);
  if (!secured) return Unexpected(std::move(secured).error());
  auto fresh = manager.reopen_store(steps);
  if (!fresh) return Unexpected(std::move(fresh).error());
  std::shared_ptr<ProfileStore> store = *fresh;
  if (auto installed = state.install_fresh_store(store); !installed) return Unexpected(std::move(installed).error());
  if (after_install) after_install(store);
  return *secured ? SecureStorageStatus::secured : SecureStorageStatus::bootstrap;
}

}  // namespace ondrel::store
