#include "platform/in_memory_credential_store.hpp"

namespace ondrel::platform {

Expected<std::optional<SecretBytes>, CredentialStoreError> InMemoryCredentialStore::get(const std::string& service,
                                                                                        const std::string& account) {
  std::lock_guard lock(mutex_);
  if (unavailable_) return Unexpected(CredentialStoreError{"credential store unavailable"});
  const auto found = entries_.find({service, account});
  if (found == entries_.end()) return std::optional<SecretBytes>{};
  return std::optional<SecretBytes>{found->second};
}

Expected<void, CredentialStoreError> InMemoryCredentialStore::set(const std::string& service,
                                                                  const std::string& account,
                                                                  const SecretBytes& secret) {
  std::lock_guard lock(mutex_);
  if (unavailable_) return Unexpected(CredentialStoreError{"credential store unavailable"});
  ++writes_;
  entries_[{service, account}] = corrupt_writes_ ? *corrupt_writes_ : secret;
  return {};
}

Expected<void, CredentialStoreError> InMemoryCredentialStore::remove(const std::string& service,
                                                                     const std::string& account) {
  std::lock_guard lock(mutex_);
  if (unavailable_) return Unexpected(CredentialStoreError{"credential store unavailable"});
  entries_.erase({service, account});
  return {};
}

void InMemoryCredentialStore::set_unavailable(bool unavailable) {
  std::lock_guard lock(mutex_);
  unavailable_ = unavailable;
}

void InMemoryCredentialStore::corrupt_writes_with(std::optional<SecretBytes> secret) {
  std::lock_guard lock(mutex_);
  corrupt_writes_ = std::move(secret);
}

std::size_t InMemoryCredentialStore::write_count() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

}  // namespace ondrel::platform
