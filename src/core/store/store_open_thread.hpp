#pragma once
// The start-up open of the metadata store on its own thread ("ondrel-store-open"), so that the
// window never waits for key derivation, migrations or the credential store.

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "core/store/migration_steps.hpp"
#include "core/store/profile_store_state.hpp"
#include "core/store/secure_storage_manager.hpp"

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
};

// The body of the thread: creates the data folder, loads the key, opens the store, seeds the sample
// connection, runs after_open, publishes the result.
void open_metadata_store(StoreOpenJob job);

// Starts the thread and returns at once. False when the thread could not be started; the dropped
// job then fills both cells with profile_store_unavailable.
bool start_store_open_thread(StoreOpenJob job);

}  // namespace ondrel::store
