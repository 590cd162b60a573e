#include "core/store/secure_storage_manager.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <vector>

#include "base/status_macros.hpp"
#include "base/utf8.hpp"
#include "core/store/store_notes.hpp"
#include "core/store/store_open.hpp"

namespace ondrel::store {
namespace {

std::uint64_t seconds_now() {
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  return now.count() > 0 ? static_cast<std::uint64_t>(now.count()) : 0;
}

// The store file, then (when its name is valid Unicode) its companions, then `also`.
std::vector<std::filesystem::path> store_file_set(const std::filesystem::path& store_path,
                                                  const std::filesystem::path& also) {
  std::vector<std::filesystem::path> paths{store_path};
  const std::string store_name = store_path.filename().string();
  if (utf8::is_valid(store_name)) {
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
      paths.push_back(store_path.parent_path() / (store_name + suffix));
    }
  }
  if (!also.empty()) paths.push_back(also);
  return paths;
}

// The tag a reset gives the files it sets aside.
std::string locked_tag(std::uint64_t seconds) { return ".locked-" + std::to_string(seconds) + ".bak"; }

// Renames each existing file to its name followed by `tag`, in order. Stops at the first name
// already taken or rename that fails; nothing is deleted and nothing is moved back.
Expected<void, AppError> move_aside(const std::vector<std::filesystem::path>& paths, const std::string& tag) {
  for (const auto& path : paths) {
    const std::string name = path.filename().string();
    std::error_code error;
    if (name.empty() || !utf8::is_valid(name) || !std::filesystem::exists(path, error)) continue;
    const auto target = path.parent_path() / (name + tag);
    if (std::filesystem::exists(target, error) || error) return Unexpected(secure_storage_reset_failed());
    std::filesystem::rename(path, target, error);
    if (error) return Unexpected(secure_storage_reset_failed());
  }
  return {};
}

// A store file of 0 bytes holds nothing, yet SQLite would quietly make a new store of it, and
// whatever truncated it is worth a look: the file and its companions are kept aside as a reset
// keeps unreadable data, under the first tag not yet taken, and the notice says where.
Expected<void, AppError> set_empty_store_aside(const std::filesystem::path& store_path) {
  struct stat info {};
  if (::lstat(store_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != 0) return {};
  const auto files = store_file_set(store_path, {});
  const std::string seconds = std::to_string(seconds_now());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string tag = ".locked-" + seconds + (attempt == 0 ? "" : "-" + std::to_string(attempt)) + ".bak";
    if (!std::all_of(files.begin(), files.end(), [&tag](const std::filesystem::path& file) {
          std::error_code error;
          return !std::filesystem::exists(file.string() + tag, error) && !error;
        })) {
      continue;
    }
    if (!move_aside(files, tag)) break;
    note_store_notice(store_path.filename().string() + " was an empty file; it was kept as " +
                      store_path.filename().string() + tag + " and a new store was made");
    return {};
  }
  note_store_reason(store_path.filename().string() + " is an empty file that could not be set aside");
  return Unexpected(profile_store_unavailable());
}

}  // namespace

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
  ONDREL_RETURN_IF_ERROR(key.bootstrap_store->remove(key.bootstrap_path));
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
  KeyCellContent& content = guard->content();
  if (!content) return Unexpected(content.error());
  ONDREL_RETURN_IF_ERROR(set_empty_store_aside(store_path));
  auto opened = open_store_file(store_path, content->key, steps);
  if (opened || opened.error().code() != ErrorCode::database_key_invalid) return opened;
  if (!content->secured) {
    if (auto finished = finish_interrupted_activation(*content, store_path, steps)) return finished;
  }
  const std::string source =
      content->secured ? std::string("the system credential store") : content->bootstrap_path.filename().string();
  note_store_reason("the key came from " + source);
  return opened;
}

Expected<std::shared_ptr<ProfileStore>, AppError> SecureStorageManager::finish_interrupted_activation(
    StoreKey& key, const std::filesystem::path& store_path, const FeatureMigrationSteps& steps) const {
  // Activation puts a new key in the credential store, re-keys the store with it and only then
  // removes the bootstrap file; a start after a stop between the last two finds the file's old key
  // refused and the new one in the credential store. The notes of this attempt count only when it
  // succeeds.
  StoreNotes before = take_store_notes();
  auto secured = key.keychain->get();
  Expected<std::shared_ptr<ProfileStore>, AppError> opened = Unexpected(database_key_invalid());
  if (secured && secured->has_value() && !(**secured == key.key)) opened = open_store_file(store_path, **secured, steps);
  (void)take_store_notes();
  for (auto& notice : before.notices) note_store_notice(std::move(notice));
  if (!opened) {
    for (auto& reason : before.reasons) note_store_reason(std::move(reason));
    return opened;
  }
  key.key = std::move(**secured);
  key.secured = key.bootstrap_store->remove(key.bootstrap_path).has_value();
  note_store_notice("the activation of secure storage had stopped after the store was re-keyed; it was finished");
  return opened;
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
  return set_locked_data_aside_at(seconds_now(), steps);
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

  ONDREL_RETURN_IF_ERROR(move_aside(store_file_set(store_path_, bootstrap_path_), locked_tag(seconds)));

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
