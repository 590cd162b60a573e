#pragma once
// The store key's entry in the operating system's credential store, and the same access bound to
// other services for other features.

#include <memory>
#include <optional>
#include <string>

#include "base/expected.hpp"
#include "core/store/store_error.hpp"
#include "platform/credential_store.hpp"

namespace ondrel::store {

inline constexpr const char* kMetadataKeychainService = "com.ondrel.app.metadata";
inline constexpr const char* kMetadataKeychainAccount = "database-key-v1";

class MetadataKeychain {
 public:
  virtual ~MetadataKeychain() = default;
  // None when there is no entry; database_key_invalid when the secret is not 32 bytes;
  // database_key_unavailable when the credential store cannot be used.
  virtual Expected<std::optional<platform::SecretBytes>, AppError> get() = 0;
  virtual Expected<void, AppError> set(const platform::SecretBytes& key) = 0;
  // Succeeds also when there was no entry.
  virtual Expected<void, AppError> remove() = 0;
};

// The entry on a platform credential store.
class CredentialStoreMetadataKeychain final : public MetadataKeychain {
 public:
  explicit CredentialStoreMetadataKeychain(std::shared_ptr<platform::CredentialStore> credentials)
      : credentials_(std::move(credentials)) {}
  Expected<std::optional<platform::SecretBytes>, AppError> get() override;
  Expected<void, AppError> set(const platform::SecretBytes& key) override;
  Expected<void, AppError> remove() override;

 private:
  std::shared_ptr<platform::CredentialStore> credentials_;
};

// Credential-store access bound to one service; accounts per call. Every failure is
// database_key_unavailable.
class KeychainSecrets {
 public:
  KeychainSecrets(std::shared_ptr<platform::CredentialStore> credentials, std::string service)
      : credentials_(std::move(credentials)), service_(std::move(service)) {}
  Expected<std::optional<platform::SecretBytes>, AppError> get(const std::string& account);
  Expected<void, AppError> set(const std::string& account, const platform::SecretBytes& secret);
  Expected<void, AppError> remove(const std::string& account);

 private:
  std::shared_ptr<platform::CredentialStore> credentials_;
  std::string service_;
};

}  // namespace ondrel::store
