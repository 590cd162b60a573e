#include "core/store/store_key.hpp"

#include <sys/stat.h>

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

  auto bootstrap = bootstrap_store->load(bootstrap_path);
  if (!bootstrap) return Unexpected(std::move(bootstrap).error());
  if (bootstrap->has_value()) return make(std::move(**bootstrap), false);

  struct stat metadata {};
  if (::stat(store_path.c_str(), &metadata) != 0) {
    // No store yet: a first start.
    platform::SecretBytes key(kStoreKeySize);
    if (!platform::fill_secure_random(key.span())) return Unexpected(database_key_unavailable());
    if (auto stored = bootstrap_store->store(bootstrap_path, key); !stored) {
      return Unexpected(std::move(stored).error());  // key is wiped on scope exit
    }
    return make(std::move(key), false);
  }

  auto secured = keychain->get();
  if (!secured) return Unexpected(std::move(secured).error());
  if (!secured->has_value()) return Unexpected(database_key_missing());
  return make(std::move(**secured), true);
}

}  // namespace ondrel::store
