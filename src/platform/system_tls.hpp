#pragma once
// The operating system's TLS client connector: a client context that trusts the system's roots.
// On Linux this is an OpenSSL client context loaded with the distribution's trust store.

#include <memory>
#include <string>

#include "base/expected.hpp"

namespace ondrel::platform {

struct SystemTlsOptions {
  // A PEM bundle to trust instead of the system store; empty means the system store.
  std::string trust_store_file;
};

class SystemTlsConnector {
 public:
  class Impl;
  explicit SystemTlsConnector(std::unique_ptr<Impl> impl);
  ~SystemTlsConnector();
  SystemTlsConnector(SystemTlsConnector&&) noexcept;
  SystemTlsConnector& operator=(SystemTlsConnector&&) noexcept;

  // The implementation's native client context (an OpenSSL SSL_CTX* on Linux).
  void* native_context() const noexcept;

 private:
  std::unique_ptr<Impl> impl_;
};

// Builds a connector with default settings: peer verification on, the trust store loaded.
// Errors carry the TLS provider's own text.
Expected<SystemTlsConnector, std::string> make_system_tls_connector(const SystemTlsOptions& options = {});

}  // namespace ondrel::platform
