#include "core/store/secure_storage_manager.hpp"

#include <chrono>
#include <system_error>
#include <vector>

#include "base/utf8.hpp"
#include "core/store/store_open.hpp"

namespace ondrel::store {

std::string_view to_string(SecureStorageStatus status) {
  switch (status) {
    case SecureStorageStatus::bootstrap: return "bootstrap";
    case SecureStorageStatus::secured: return "secured";
    case SecureStorageStatus::unavailable: break;
  }
  return "unavailable";
}

SecureStorageManager::SecureStorageManager(std::filesystem::path store_path, std::filesystem::path bootstrap_path,
                                           std::shared_ptr<KeyCell> key_cell,
                                           std::shared_ptr<BootstrapKeyStore> bootstrap_store,
                                           std::shared_ptr<MetadataKeychain> keychain)
    : store_path_(std::move(store_path)),
      bootstrap_path_(std::move(bootstrap_path)),
      key_cell_(std::move(key_cell)),
      bootstrap_store_(std::move(bootstrap_store)),
      keychain_(std::move(keychain)) {}

std::pair<SecureStorageManager, StoreKeyLoader> SecureStorageManager::create(
    std::filesystem::path store_path, std::filesystem::path bootstrap_path, std::shared_ptr<MetadataKeychain> keychain,
    std::shared_ptr<BootstrapKeyStore> bootstrap_store) {
  auto cell = std::make_shared<KeyCell>();
  StoreKeyLoader loader(store_path, bootstrap_path, bootstrap_store, keychain, cell);
  SecureStorageManager manager(std::move(store_path), std::move(bootstrap_path), std::move(cell),
                               std::move(bootstrap_store), std::move(keychain));
  return {std::move(manager), std::move(loader)};
}

SecureStorageStatus SecureStorageManager::status() const {
  auto guard = key_cell_->lock();
  if (!guard || !guard->content()) return SecureStorageStatus::unavailable;
  return guard->content()->secured ? SecureStorageStatus::secured : SecureStorageStatus::bootstrap;
}

Expected<bool, AppError> SecureStorageManager::activate(bool has_user_profiles) const {
  auto guard = key_cell_->lock();
  if (!guard || !guard->content()) return Unexpected(secure_storage_activation_failed());
  StoreKey& key = *guard->content();
  if (key.secured) return true;
  // A store that already holds saved connections is not moved by this path while its key is in the file.
  if (has_user_profiles) return Unexpected(secure_storage_activation_failed());

  if (!key.keychain->set(key.key)) return Unexpected(secure_storage_activation_failed());
  // The bootstrap file goes only once the credential store is proven to hold the identical key.
  auto read_back = key.keychain->get();
  if (!read_back || !read_back->has_value() || !(**read_back == key.key)) {
    return Unexpected(secure_storage_activation_failed());
  }
  if (auto removed = key.bootstrap_store->remove(key.bootstrap_path); !removed) return Unexpected(std::move(removed).error());
  key.secured = true;
  return true;  // read_back is wiped as it leaves scope
}

Expected<void, AppError> SecureStorageManager::require_secure_storage() const {
  auto guard = key_cell_->lock();
  if (!guard || !guard->content() || !guard->content()->secured) return Unexpected(secure_storage_required());
  return {};
}

Expected<std::shared_ptr<ProfileStore>, AppError> SecureStorageManager::open_store(
    const std::filesystem::path& store_path, const FeatureMigrationSteps& steps) const {
  auto guard = key_cell_->lock();
  if (!guard) return Unexpected(profile_store_unavailable());
  if (!guard->content()) return Unexpected(guard->content().error());
  return open_store_file(store_path, guard->content()->key, steps);
}

Expected<std::shared_ptr<ProfileStore>, AppError> SecureStorageManager::reopen_store(
    const FeatureMigrationSteps& steps) const {
  auto guard = key_cell_->lock();
  if (!guard) return Unexpected(profile_store_unavailable());
  if (!guard->content()) return Unexpected(guard->content().error());
  std::error_code ignored;
  const bool file_existed = std::filesystem::exists(store_path_, ignored);
  return open_keyed_store_verified(store_path_, guard->content()->key, file_existed, steps);
}

Expected<bool, AppError> SecureStorageManager::set_locked_data_aside(const FeatureMigrationSteps& steps) const {
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  return set_locked_data_aside_at(now.count() > 0 ? static_cast<std::uint64_t>(now.count()) : 0, steps);
}

Expected<bool, AppError> SecureStorageManager::set_locked_data_aside_at(std::uint64_t seconds,
                                                                         const FeatureMigrationSteps& steps) const {
  auto guard = key_cell_->lock();
  if (!guard) return Unexpected(secure_storage_reset_refused());
  KeyCellContent& content = guard->content();

  // Only data that cannot be unlocked or read is set aside.
  if (!content) {
    if (content.error().code() != ErrorCode::database_key_missing) return Unexpected(secure_storage_reset_refused());
  } else {
    std::error_code error;
    if (store_path_.empty() || !std::filesystem::exists(store_path_, error)) {
      return Unexpected(secure_storage_reset_refused());
    }
    auto opened = open_keyed_store_verified(store_path_, content->key, true, steps);
    if (opened) return Unexpected(secure_storage_reset_refused());  // the probe store closes here
    const auto code = opened.error().code();
    if (code != ErrorCode::database_corrupt && code != ErrorCode::database_key_invalid) {
      return Unexpected(secure_storage_reset_refused());
    }
  }

  std::vector<std::filesystem::path> paths{store_path_};
  const std::string store_name = store_path_.filename().string();
  if (utf8::is_valid(store_name)) {
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
      paths.push_back(store_path_.parent_path() / (store_name + suffix));
    }
  }
  paths.push_back(bootstrap_path_);

  const std::string tag = ".locked-" + std::to_string(seconds) + ".bak";
  for (const auto& path : paths) {
    const std::string name = path.filename().string();
    std::error_code error;
    if (name.empty() || !utf8::is_valid(name) || !std::filesystem::exists(path, error)) continue;
    const auto target = path.parent_path() / (name + tag);
    if (std::filesystem::exists(target, error) || error) return Unexpected(secure_storage_reset_failed());
    std::filesystem::rename(path, target, error);
    if (error) return Unexpected(secure_storage_reset_failed());
  }

  if (content && content->secured) return true;  // the fresh store keeps the secured key

  if (!keychain_->remove()) return Unexpected(secure_storage_reset_failed());
  content = load_or_create_store_key(store_path_, bootstrap_path_, bootstrap_store_, keychain_);  // old key wiped
  if (!content) return Unexpected(content.error());
  return false;
}

StoreKeyLoader::StoreKeyLoader(std::filesystem::path store_path, std::filesystem::path bootstrap_path,
                               std::shared_ptr<BootstrapKeyStore> bootstrap_store,
                               std::shared_ptr<MetadataKeychain> keychain, std::shared_ptr<KeyCell> key_cell)
    : store_path_(std::move(store_path)),
      bootstrap_path_(std::move(bootstrap_path)),
      bootstrap_store_(std::move(bootstrap_store)),
      keychain_(std::move(keychain)),
      key_cell_(std::move(key_cell)) {}

StoreKeyLoader::~StoreKeyLoader() {
  if (key_cell_) key_cell_->fill(Unexpected(profile_store_unavailable()));
}

void StoreKeyLoader::run() {
  if (!key_cell_) return;
  key_cell_->fill(load_or_create_store_key(store_path_, bootstrap_path_, bootstrap_store_, keychain_));
}

}  // namespace ondrel::store
