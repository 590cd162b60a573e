#pragma once
// The bodies behind the secure-storage commands, on the store state and the key manager; the
// command layer only decodes, offloads and encodes.

#include <functional>
#include <memory>

#include "base/expected.hpp"
#include "core/store/profile_store_state.hpp"
#include "core/store/secure_storage_manager.hpp"

namespace ondrel::store {

// Moves the key into the credential store; answers "secured".
Expected<SecureStorageStatus, AppError> activate_secure_storage(const SecureStorageManager& manager,
                                                                const ProfileStoreState& state);

// Sets unreadable data aside, opens and installs a fresh store, then lets the caller reload what it
// keeps from the store (the trusted SSH host keys). Answers the new status.
Expected<SecureStorageStatus, AppError> reset_secure_storage(
    const SecureStorageManager& manager, ProfileStoreState& state, const FeatureMigrationSteps& steps = {},
    const std::function<void(const std::shared_ptr<ProfileStore>&)>& after_install = {});

}  // namespace ondrel::store
