#pragma once
// Where the store key lives and how it moves: the key cell, the secure-storage status, activation
// (bootstrap file -> credential store), opening the store with the key, and setting unreadable data
// aside for a fresh start. Copies share the key cell and both key stores.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "base/expected.hpp"
#include "core/store/migration_steps.hpp"
#include "core/store/profile_store.hpp"
#include "core/store/store_error.hpp"
#include "core/store/store_key.hpp"

namespace ondrel::store {

enum class SecureStorageStatus { bootstrap, secured, unavailable };

// "bootstrap", "secured" or "unavailable".
std::string_view to_string(SecureStorageStatus status);

class StoreKeyLoader;

class SecureStorageManager {
 public:
  // The manager and the key-loading job that the store-open thread runs first.
  static std::pair<SecureStorageManager, StoreKeyLoader> create(
      std::filesystem::path store_path, std::filesystem::path bootstrap_path, std::shared_ptr<MetadataKeychain> keychain,
      std::shared_ptr<BootstrapKeyStore> bootstrap_store = std::make_shared<BootstrapKeyFile>());

  const std::filesystem::path& store_path() const { return store_path_; }
  const std::filesystem::path& bootstrap_path() const { return bootstrap_path_; }

  // Waits for the key cell. Never fails.
  SecureStorageStatus status() const;
  // Moves the key into the credential store. Always true on success.
  Expected<bool, AppError> activate(bool has_user_profiles) const;
  // Succeeds only when the key is in the credential store.
  Expected<void, AppError> require_secure_storage() const;

  // Opens the store with the key of the cell, holding the cell for the whole open. A store file of
  // 0 bytes is set aside first (as a reset would) and a new store made; a bootstrap key that the
  // store refuses while the credential store holds the key it was re-keyed with finishes that
  // activation.
  Expected<std::shared_ptr<ProfileStore>, AppError> open_store(const std::filesystem::path& store_path,
                                                               const FeatureMigrationSteps& steps = {}) const;

  // Moves the store, its companions and the bootstrap key file aside under ".locked-SECONDS.bak"
  // names when the data cannot be unlocked or read; renews the key unless it is secured. Answers
  // whether the key in the cell is secured afterwards.
  Expected<bool, AppError> set_locked_data_aside(const FeatureMigrationSteps& steps = {}) const;
  Expected<bool, AppError> set_locked_data_aside_at(std::uint64_t seconds, const FeatureMigrationSteps& steps = {}) const;
  // The full open of a fresh store after the data was set aside.
  Expected<std::shared_ptr<ProfileStore>, AppError> reopen_store(const FeatureMigrationSteps& steps = {}) const;

 private:
  Expected<std::shared_ptr<ProfileStore>, AppError> finish_interrupted_activation(
      StoreKey& key, const std::filesystem::path& store_path, const FeatureMigrationSteps& steps) const;

  SecureStorageManager(std::filesystem::path store_path, std::filesystem::path bootstrap_path,
                       std::shared_ptr<KeyCell> key_cell, std::shared_ptr<BootstrapKeyStore> bootstrap_store,
                       std::shared_ptr<MetadataKeychain> keychain);

  std::filesystem::path store_path_;
  std::filesystem::path bootstrap_path_;
  std::shared_ptr<KeyCell> key_cell_;
  std::shared_ptr<BootstrapKeyStore> bootstrap_store_;
  std::shared_ptr<MetadataKeychain> keychain_;
};

// Loads the key into the cell when run; a job dropped without running fills the cell with
// profile_store_unavailable, so no reader waits for ever.
class StoreKeyLoader {
 public:
  StoreKeyLoader(StoreKeyLoader&&) noexcept = default;
  StoreKeyLoader& operator=(StoreKeyLoader&&) = delete;
  StoreKeyLoader(const StoreKeyLoader&) = delete;
  ~StoreKeyLoader();
  void run();

 private:
  friend class SecureStorageManager;
  StoreKeyLoader(std::filesystem::path store_path, std::filesystem::path bootstrap_path,
                 std::shared_ptr<BootstrapKeyStore> bootstrap_store, std::shared_ptr<MetadataKeychain> keychain,
                 std::shared_ptr<KeyCell> key_cell);
  std::filesystem::path store_path_;
  std::filesystem::path bootstrap_path_;
  std::shared_ptr<BootstrapKeyStore> bootstrap_store_;
  std::shared_ptr<MetadataKeychain> keychain_;
  std::shared_ptr<KeyCell> key_cell_;
};

}  // namespace ondrel::store
