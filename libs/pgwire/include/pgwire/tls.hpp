#pragma once
// TLS for PostgreSQL connections, on OpenSSL. A TlsConnector holds the verification policy,
// trusted roots and client identity; it is built once and shared by a connection and its cancel
// requests.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pgwire/error.hpp"

namespace pgwire {

// Whether and how TLS is negotiated, in the standard meaning of libpq's sslmode.
enum class TlsNegotiation {
  disable,  // never
  allow,    // plain first; TLS only when the server refuses the plain login
  prefer,   // TLS when the server offers it
  require,  // TLS or fail
};

enum class TlsVerify {
  none,   // accept any certificate
  chain,  // the chain must lead to a trusted root
  full,   // the chain, and the certificate must name the host
};

struct ClientIdentity {
  // Either a PEM certificate (with its chain) and a PEM private key...
  std::string certificate_pem;
  std::string private_key_pem;
  // ...or a PKCS#12 archive and its password.
  std::string pkcs12;
  std::string pkcs12_password;
};

struct TlsSettings {
  TlsVerify verify = TlsVerify::full;
  // PEM certificates to trust instead of the system store; empty means the system store.
  std::vector<std::string> roots_pem;
  std::optional<ClientIdentity> identity;
};

class TlsConnector {
 public:
  // Fails with ErrorKind::usage when a certificate, key or archive cannot be read, or the key does
  // not belong to the certificate.
  static Result<std::shared_ptr<const TlsConnector>> build(const TlsSettings& settings);
  ~TlsConnector();
  TlsConnector(const TlsConnector&) = delete;
  TlsConnector& operator=(const TlsConnector&) = delete;

  TlsVerify verify() const { return verify_; }
  void* native_context() const { return context_; }  // SSL_CTX*

 private:
  TlsConnector() = default;
  void* context_ = nullptr;
  TlsVerify verify_ = TlsVerify::full;
};

// The libpq names: "disable", "allow", "prefer", "require", "verify-ca", "verify-full".
struct SslMode {
  TlsNegotiation negotiation;
  TlsVerify verify;
};
std::optional<SslMode> parse_sslmode(std::string_view name);

}  // namespace pgwire
