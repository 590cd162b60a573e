#include <openssl/err.h>
#include <openssl/ssl.h>

#include "platform/openssl_error.hpp"
#include "platform/system_tls.hpp"

namespace ondrel::platform {

class SystemTlsConnector::Impl {
 public:
  explicit Impl(SSL_CTX* context) : context_(context) {}
  ~Impl() { SSL_CTX_free(context_); }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  SSL_CTX* context() const noexcept { return context_; }

 private:
  SSL_CTX* context_;
};

SystemTlsConnector::SystemTlsConnector(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SystemTlsConnector::~SystemTlsConnector() = default;
SystemTlsConnector::SystemTlsConnector(SystemTlsConnector&&) noexcept = default;
SystemTlsConnector& SystemTlsConnector::operator=(SystemTlsConnector&&) noexcept = default;

void* SystemTlsConnector::native_context() const noexcept { return impl_ ? impl_->context() : nullptr; }

Expected<SystemTlsConnector, std::string> make_system_tls_connector(const SystemTlsOptions& options) {
  ERR_clear_error();
  SSL_CTX* raw = SSL_CTX_new(TLS_client_method());
  if (raw == nullptr) {
    return Unexpected(take_openssl_error("the TLS client context could not be created"));
  }
  auto impl = std::make_unique<SystemTlsConnector::Impl>(raw);
  if (SSL_CTX_set_min_proto_version(raw, TLS1_2_VERSION) != 1) {
    return Unexpected(take_openssl_error("TLS 1.2 could not be set as the lowest version"));
  }
  SSL_CTX_set_verify(raw, SSL_VERIFY_PEER, nullptr);
  const int loaded = options.trust_store_file.empty()
                         ? SSL_CTX_set_default_verify_paths(raw)
                         : SSL_CTX_load_verify_locations(raw, options.trust_store_file.c_str(), nullptr);
  if (loaded != 1) {
    return Unexpected(take_openssl_error("the trust store could not be loaded"));
  }
  return SystemTlsConnector(std::move(impl));
}

}  // namespace ondrel::platform
