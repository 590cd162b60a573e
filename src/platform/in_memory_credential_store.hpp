#pragma once
// A credential store kept in process memory: for tests, and for checking the code above it without
// touching the user's real keyring. It can be told to fail or to answer another secret than written.

#include <map>
#include <mutex>
#include <utility>

#include "platform/credential_store.hpp"

namespace ondrel::platform {

class InMemoryCredentialStore final : public CredentialStore {
 public:
  Expected<std::optional<SecretBytes>, CredentialStoreError> get(const std::string& service,
                                                                 const std::string& account) override;
  Expected<void, CredentialStoreError> set(const std::string& service, const std::string& account,
                                           const SecretBytes& secret) override;
  Expected<void, CredentialStoreError> remove(const std::string& service, const std::string& account) override;

  // Every later call fails as if the store could not be reached.
  void set_unavailable(bool unavailable);
  // Writes succeed but keep the given secret instead of the one passed.
  void corrupt_writes_with(std::optional<SecretBytes> secret);
  std::size_t write_count() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, SecretBytes> entries_;
  bool unavailable_ = false;
  std::optional<SecretBytes> corrupt_writes_;
  std::size_t writes_ = 0;
};

}  // namespace ondrel::platform
