#pragma once
// The operating system's credential store: entries addressed by a service and an account name,
// each holding a binary secret.

#include <optional>
#include <string>

#include "base/expected.hpp"
#include "platform/secret_bytes.hpp"

namespace ondrel::platform {

// Why the credential store could not be used. The detail is for diagnostics only and never holds
// secret material.
struct CredentialStoreError {
  std::string detail;
};

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;

  // None when the entry does not exist.
  virtual Expected<std::optional<SecretBytes>, CredentialStoreError> get(const std::string& service,
                                                                         const std::string& account) = 0;
  // Creates or replaces the entry.
  virtual Expected<void, CredentialStoreError> set(const std::string& service, const std::string& account,
                                                   const SecretBytes& secret) = 0;
  // Succeeds also when there was no entry.
  virtual Expected<void, CredentialStoreError> remove(const std::string& service, const std::string& account) = 0;
};

}  // namespace ondrel::platform
