#pragma once
// The start-up open of the metadata store on its own thread ("ondrel-store-open"), so that the
// window never waits for key derivation, migrations or the credential store.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "core/store/migration_steps.hpp"
#include "core/store/profile_store_state.hpp"
#include "core/store/secure_storage_manager.hpp"
#include "platform/exclusive_file_lock.hpp"

namespace ondrel::store {

inline constexpr const char* kStoreFileName = "ondrel-metadata.sqlite3";
inline constexpr const char* kBootstrapKeyFileName = "metadata.bootstrap";
inline constexpr std::string_view kStoreOpenThreadName = "ondrel-store-open";

struct StoreOpenJob {
  std::filesystem::path data_folder;
  SecureStorageManager manager;
  StoreKeyLoader key_loader;
  StoreOpenPublisher publisher;
  FeatureMigrationSteps steps;
  // Start-up work of other features that needs the store (sample database, trusted host keys,
  // settings), run after the sample seeding and before the store is published; store is null when
  // the open failed. Its failures are its own.
  std::function<void(const std::shared_ptr<ProfileStore>& store)> after_open;
  // The claim on the data folder when the caller already made it; otherwise the thread makes it.
  std::optional<platform::ExclusiveFileLock> folder_lock;
};

// The body of the thread: claims the data folder (unless the job holds the claim), loads the key,
// opens the store, seeds the sample connection, runs after_open, publishes the result. A store
// that does not open has its reason written to the error stream once.
void open_metadata_store(StoreOpenJob job);

// Starts the thread and returns at once. False when the thread could not be started; the dropped
// job then fills both cells with profile_store_unavailable.
bool start_store_open_thread(StoreOpenJob job);

}  // namespace ondrel::store
