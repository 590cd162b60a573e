#include <libsecret/secret.h>

#include <cstring>

#include "platform/system_credential_store.hpp"

namespace ondrel::platform {
namespace {

// Entries carry the service and account as attributes of one schema of ours.
const SecretSchema* credential_schema() {
  static const SecretSchema schema = {
      "com.ondrel.app.Credential",
      SECRET_SCHEMA_NONE,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

CredentialStoreError take_error(GError* error, const char* fallback) {
  CredentialStoreError result{error != nullptr && error->message != nullptr ? error->message : fallback};
  if (error != nullptr) g_error_free(error);
  return result;
}

class SecretServiceCredentialStore final : public CredentialStore {
 public:
  Expected<std::optional<SecretBytes>, CredentialStoreError> get(const std::string& service,
                                                                 const std::string& account) override {
    GError* error = nullptr;
    SecretValue* value = secret_password_lookup_binary_sync(credential_schema(), nullptr, &error, "service",
                                                            service.c_str(), "account", account.c_str(), nullptr);
    if (error != nullptr) {
      if (value != nullptr) secret_value_unref(value);
      return Unexpected(take_error(error, "secret lookup failed"));
    }
    if (value == nullptr) return std::optional<SecretBytes>{};
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    SecretBytes secret(reinterpret_cast<const std::uint8_t*>(bytes), length);
    secret_value_unref(value);
    return std::optional<SecretBytes>{std::move(secret)};
  }

  Expected<void, CredentialStoreError> set(const std::string& service, const std::string& account,
                                           const SecretBytes& secret) override {
    SecretValue* value = secret_value_new(reinterpret_cast<const gchar*>(secret.data()),
                                          static_cast<gssize>(secret.size()), "application/octet-stream");
    const std::string label = service + " (" + account + ")";
    GError* error = nullptr;
    const gboolean stored = secret_password_store_binary_sync(credential_schema(), SECRET_COLLECTION_DEFAULT,
                                                              label.c_str(), value, nullptr, &error, "service",
                                                              service.c_str(), "account", account.c_str(), nullptr);
    secret_value_unref(value);
    if (!stored || error != nullptr) return Unexpected(take_error(error, "secret store failed"));
    return {};
  }

  Expected<void, CredentialStoreError> remove(const std::string& service, const std::string& account) override {
    GError* error = nullptr;
    secret_password_clear_sync(credential_schema(), nullptr, &error, "service", service.c_str(), "account",
                               account.c_str(), nullptr);
    if (error != nullptr) return Unexpected(take_error(error, "secret removal failed"));
    return {};
  }
};

}  // namespace

std::shared_ptr<CredentialStore> make_system_credential_store() {
  return std::make_shared<SecretServiceCredentialStore>();
}

}  // namespace ondrel::platform
