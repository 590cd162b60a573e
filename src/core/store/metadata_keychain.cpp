#include "core/store/metadata_keychain.hpp"

#include "core/store/bootstrap_key_store.hpp"
#include "core/store/store_notes.hpp"

namespace ondrel::store {

Expected<std::optional<platform::SecretBytes>, AppError> CredentialStoreMetadataKeychain::get() {
  auto secret = credentials_->get(kMetadataKeychainService, kMetadataKeychainAccount);
  if (!secret) {
    note_store_reason("the system credential store could not be reached");
    return Unexpected(database_key_unavailable());
  }
  if (!secret->has_value()) return std::optional<platform::SecretBytes>{};
  if ((*secret)->size() != kStoreKeySize) {
    note_store_reason("the system credential store's entry holds " + std::to_string((*secret)->size()) +
                      " bytes, not a store key");
    return Unexpected(database_key_invalid());
  }
  return std::move(*secret);
}

Expected<void, AppError> CredentialStoreMetadataKeychain::set(const platform::SecretBytes& key) {
  if (!credentials_->set(kMetadataKeychainService, kMetadataKeychainAccount, key)) {
    return Unexpected(database_key_unavailable());
  }
  return {};
}

Expected<void, AppError> CredentialStoreMetadataKeychain::remove() {
  if (!credentials_->remove(kMetadataKeychainService, kMetadataKeychainAccount)) {
    return Unexpected(database_key_unavailable());
  }
  return {};
}

Expected<std::optional<platform::SecretBytes>, AppError> KeychainSecrets::get(const std::string& account) {
  auto secret = credentials_->get(service_, account);
  if (!secret) return Unexpected(database_key_unavailable());
  return std::move(*secret);
}

Expected<void, AppError> KeychainSecrets::set(const std::string& account, const platform::SecretBytes& secret) {
  if (!credentials_->set(service_, account, secret)) return Unexpected(database_key_unavailable());
  return {};
}

Expected<void, AppError> KeychainSecrets::remove(const std::string& account) {
  if (!credentials_->remove(service_, account)) return Unexpected(database_key_unavailable());
  return {};
}

}  // namespace ondrel::store
