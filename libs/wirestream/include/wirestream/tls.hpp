#pragma once
// TLS on OpenSSL for the wire clients. A TlsConnector holds the verification policy, the trusted
// roots and the client identity, all from memory (nothing is written to disk); it is built once
// and shared by every connection that uses it.

#include <asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wirestream/byte_stream.hpp"
#include "wirestream/failure.hpp"

namespace wirestream {

enum class TlsVerify {
  none,   // accept any certificate
  chain,  // the chain must lead to a trusted root
  full,   // the chain, and the certificate must name the server name the caller gives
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
  // Fails with FailureKind::usage when a certificate, key or archive cannot be read, or the key
  // does not belong to the certificate.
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

// Runs the TLS handshake over `inner` and returns the encrypted stream. `server_name` is sent as
// SNI (unless it is an address) and, under TlsVerify::full, checked against the certificate: it is
// the caller's choice, not necessarily the address that was dialled (a tunnel dials 127.0.0.1).
asio::awaitable<Result<std::unique_ptr<ByteStream>>> start_tls(std::unique_ptr<ByteStream> inner,
                                                               const TlsConnector& connector,
                                                               std::string server_name);

}  // namespace wirestream
