#pragma once
// Start-up of the metadata store: the claim on the data folder (made at once, so that a second
// process learns before anything else that the store is taken), the paths in the data folder, the
// key source, the pending store state and the store-open thread, whose answer is the stored
// settings document. The window never waits for the thread.

#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string_view>

#include "base/expected.hpp"
#include "contracts/settings.hpp"
#include "core/store/metadata_keychain.hpp"
#include "core/store/migration_steps.hpp"
#include "core/store/profile_store_state.hpp"
#include "core/store/secure_storage_manager.hpp"
#include "core/store/store_folder.hpp"

namespace ondrel::store {

struct MetadataStoreBootstrap {
  // Absent when the user's data folder is unknown; the paths are then bare names, never opened.
  std::optional<std::filesystem::path> data_folder;
  std::filesystem::path store_path, marker_path;
  std::shared_ptr<ProfileStoreState> profiles;
  std::shared_ptr<SecureStorageManager> secure_storage;
  // The store thread's answer (the stored settings, or nothing); absent when it did not start.
  std::optional<std::future<std::optional<SettingsDocument>>> store_thread;
  // Why the data folder could not be claimed; the store thread did not start then. `in_use` means
  // another process runs with this store, and a desktop start must not go on.
  std::optional<StoreFolderRefusal> folder_refusal;
};

// What the bootstrap is built from; the desktop start takes the platform's values.
struct MetadataStoreInputs {
  // The folder the application identifier is joined to, or the reason it is unknown.
  Expected<std::filesystem::path, std::string> roaming_folder;
  std::shared_ptr<MetadataKeychain> keychain;
  FeatureMigrationSteps steps;
};

// The platform's roaming folder and the system credential store.
MetadataStoreBootstrap bootstrap_metadata_store(std::string_view app_identifier, std::int64_t start_time_ms);
MetadataStoreBootstrap bootstrap_metadata_store(std::string_view app_identifier, std::int64_t start_time_ms,
                                                MetadataStoreInputs inputs);

// Milliseconds since 1970-01-01 UTC; 0 before it, clamped to the largest signed 64-bit value.
std::int64_t start_time_now_ms();

}  // namespace ondrel::store
