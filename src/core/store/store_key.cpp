#include "core/store/store_key.hpp"

#include <sys/stat.h>

#include "base/status_macros.hpp"
#include "core/store/store_notes.hpp"
#include "platform/secure_random.hpp"

namespace ondrel::store {

bool KeyCell::fill(KeyCellContent content) {
  {
    std::lock_guard lock(mutex_);
    if (content_) return false;
    content_.emplace(std::move(content));
  }
  filled_.notify_all();
  return true;
}

std::optional<KeyCell::Guard> KeyCell::lock() {
  std::unique_lock lock(mutex_);
  filled_.wait(lock, [this] { return content_.has_value(); });
  if (poisoned_) return std::nullopt;
  return Guard(this, std::move(lock));
}

KeyCellContent load_or_create_store_key(const std::filesystem::path& store_path,
                                        const std::filesystem::path& bootstrap_path,
                                        const std::shared_ptr<BootstrapKeyStore>& bootstrap_store,
                                        const std::shared_ptr<MetadataKeychain>& keychain) {
  auto make = [&](platform::SecretBytes key, bool secured) -> KeyCellContent {
    return StoreKey{bootstrap_path, bootstrap_store, keychain, std::move(key), secured};
  };
  auto from_file = [&]() { return bootstrap_store->load(bootstrap_path); };

  ONDREL_ASSIGN_OR_RETURN(auto bootstrap, from_file());
  if (bootstrap) return make(std::move(*bootstrap), false);

  struct stat metadata {};
  if (::stat(store_path.c_str(), &metadata) != 0) {
    // No store yet: a first start. Another first start may run at the same moment; of the two
    // keys exactly one reaches the file, and the store is built only with the key read back from
    // it, whichever start wrote it.
    platform::SecretBytes key(kStoreKeySize);
    if (!platform::fill_secure_random(key.span())) return Unexpected(database_key_unavailable());
    auto stored = bootstrap_store->store(bootstrap_path, key);
    key.clear();
    ONDREL_ASSIGN_OR_RETURN(auto on_disk, from_file());
    if (!on_disk) {
      if (stored) note_store_reason(bootstrap_path.filename().string() + " was gone right after it was written");
      return Unexpected(stored ? secure_storage_activation_failed() : std::move(stored).error());
    }
    return make(std::move(*on_disk), false);
  }

  // The store exists. A first start elsewhere writes its key file before it creates the store, so
  // a key file that appeared since the first look belongs to this store.
  ONDREL_ASSIGN_OR_RETURN(auto late, from_file());
  if (late) return make(std::move(*late), false);

  auto secured = keychain->get();
  if (!secured) {
    note_store_reason("the system credential store did not give the store key");
    return Unexpected(std::move(secured).error());
  }
  if (!secured->has_value()) {
    note_store_reason("neither " + bootstrap_path.filename().string() +
                      " nor the system credential store holds the key of the existing store");
    return Unexpected(database_key_missing());
  }
  return make(std::move(**secured), true);
}

}  // namespace ondrel::store
