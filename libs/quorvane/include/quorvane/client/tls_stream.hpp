#pragma once
// TLS over a TDS byte stream with OpenSSL memory BIOs. During a TDS 7.x handshake the TLS
// records travel inside PRELOGIN packets; afterwards (and in TDS 8.0 strict mode from the first
// byte) they flow bare on the inner stream.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quorvane/client/byte_stream.hpp"
#include "quorvane/tds/secret.hpp"
#include "quorvane/tds/wire.hpp"

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace quorvane {

// Either PEM certificate and key, or a PKCS#12 archive with its password.
struct TlsClientIdentity {
  Bytes certificate_pem;  // leaf first, then any chain certificates
  SecretText key_pem;
  Bytes pkcs12;
  SecretText pkcs12_password;
};

struct TlsOptions {
  std::string server_name;              // SNI and the host-name check
  bool trust_all = false;               // no validation, no host check, no SNI
  std::vector<Bytes> trust_sources;     // PEM blocks or one DER certificate each, added to the system roots
  bool use_system_roots = true;
  const TlsClientIdentity* client_identity = nullptr;
  bool alpn_tds8 = false;               // offer ALPN "tds/8.0"
};

class TlsByteStream final : public TdsByteStream {
 public:
  // Builds the client; a client identity or trust source that cannot be loaded fails here,
  // before any TLS byte is sent.
  static TdsResult<std::unique_ptr<TlsByteStream>> create(std::unique_ptr<TdsByteStream> inner, const TlsOptions& options);
  ~TlsByteStream() override;

  // Runs the client handshake; `prelogin_framing` carries it inside PRELOGIN packets.
  asio::awaitable<TdsStatus> handshake(bool prelogin_framing);

  asio::awaitable<TdsResult<std::size_t>> read_some(std::span<std::uint8_t> into) override;
  asio::awaitable<TdsStatus> write_all(std::span<const std::uint8_t> bytes) override;
  asio::any_io_executor executor() override { return inner_->executor(); }
  void cancel_pending() override { inner_->cancel_pending(); }
  void clear_stop() override { inner_->clear_stop(); }

  // Drops TLS without a closure alert and hands back the plain stream.
  std::unique_ptr<TdsByteStream> release_inner();

 private:
  TlsByteStream(std::unique_ptr<TdsByteStream> inner, SSL_CTX* ctx, SSL* ssl);
  asio::awaitable<TdsStatus> flush_out();
  // Moves received TLS bytes into OpenSSL; false when the inner stream has ended.
  asio::awaitable<TdsResult<bool>> fill_in();
  TdsError failure(int ret, const char* what);

  std::unique_ptr<TdsByteStream> inner_;
  SSL_CTX* ctx_;
  SSL* ssl_;
  bool framing_ = false;
  // A TLS record went out only in part: the session cannot go on.
  bool broken_ = false;
  Bytes in_;                     // inner bytes not yet handed to OpenSSL (framing: still with headers)
  std::size_t packet_left_ = 0;  // framing: payload bytes left in the current PRELOGIN packet
};

}  // namespace quorvane
