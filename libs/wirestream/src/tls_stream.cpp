// TLS over any ByteStream: OpenSSL works on a memory BIO pair and this class moves the
// ciphertext between the pair and the stream underneath.
#include "wirestream/tls.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <asio/error.hpp>
#include <asio/ip/address.hpp>

#include <array>
#include <vector>

#include "openssl_text/error_queue.hpp"

namespace wirestream {
namespace {

constexpr std::size_t bio_size = 64 * 1024;

// The tls-server-end-point binding: the certificate's hash with its signature's digest, where
// MD5 and SHA-1 are replaced by SHA-256. Certificates without such a digest cannot be bound.
std::string end_point_hash(SSL* ssl) {
  X509* cert = SSL_get0_peer_certificate(ssl);
  if (cert == nullptr) return {};
  int md_nid = 0;
  int pk_nid = 0;
  if (OBJ_find_sigid_algs(X509_get_signature_nid(cert), &md_nid, &pk_nid) != 1) return {};
  if (md_nid == NID_md5 || md_nid == NID_sha1) md_nid = NID_sha256;
  const EVP_MD* md = EVP_get_digestbynid(md_nid);
  if (md == nullptr) return {};
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int len = 0;
  if (X509_digest(cert, md, digest.data(), &len) != 1) return {};
  return std::string(reinterpret_cast<const char*>(digest.data()), len);
}

class TlsStream final : public ByteStream {
 public:
  TlsStream(std::unique_ptr<ByteStream> inner, SSL* ssl, BIO* network)
      : inner_(std::move(inner)), ssl_(ssl), network_(network), scratch_(bio_size) {}
  ~TlsStream() override {
    SSL_free(ssl_);
    BIO_free(network_);
  }

  asio::any_io_executor executor() override { return inner_->executor(); }

  asio::awaitable<std::error_code> handshake() {
    for (;;) {
      const int rc = SSL_do_handshake(ssl_);
      if (rc == 1) co_return co_await flush_network();
      const int err = SSL_get_error(ssl_, rc);
      if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
        if (auto ec = co_await flush_network()) co_return ec;
        if (err == SSL_ERROR_WANT_READ) {
          if (auto ec = co_await fill_network()) co_return ec;
        }
        continue;
      }
      co_return asio::error::make_error_code(asio::error::access_denied);
    }
  }

  asio::awaitable<std::pair<std::error_code, std::size_t>> read_some(std::span<char> buffer) override {
    for (;;) {
      const int n = SSL_read(ssl_, buffer.data(), static_cast<int>(std::min<std::size_t>(buffer.size(), 1 << 30)));
      if (n > 0) co_return std::pair<std::error_code, std::size_t>{{}, static_cast<std::size_t>(n)};
      const int err = SSL_get_error(ssl_, n);
      if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
        if (auto ec = co_await flush_network()) co_return std::pair<std::error_code, std::size_t>{ec, 0};
        if (err == SSL_ERROR_WANT_READ) {
          if (auto ec = co_await fill_network()) co_return std::pair<std::error_code, std::size_t>{ec, 0};
        }
        continue;
      }
      if (err == SSL_ERROR_ZERO_RETURN) co_return std::pair<std::error_code, std::size_t>{asio::error::eof, 0};
      ERR_clear_error();
      co_return std::pair<std::error_code, std::size_t>{asio::error::make_error_code(asio::error::connection_reset), 0};
    }
  }

  asio::awaitable<std::error_code> write_all(std::string_view data) override {
    while (!data.empty()) {
      const int n = SSL_write(ssl_, data.data(), static_cast<int>(std::min<std::size_t>(data.size(), 16 * 1024)));
      if (n > 0) {
        data.remove_prefix(static_cast<std::size_t>(n));
        if (BIO_ctrl_pending(network_) >= bio_size / 2) {
          if (auto ec = co_await flush_network()) co_return ec;
        }
        continue;
      }
      const int err = SSL_get_error(ssl_, n);
      if (err == SSL_ERROR_WANT_WRITE || err == SSL_ERROR_WANT_READ) {
        if (auto ec = co_await flush_network()) co_return ec;
        if (err == SSL_ERROR_WANT_READ) {
          if (auto ec = co_await fill_network()) co_return ec;
        }
        continue;
      }
      ERR_clear_error();
      co_return asio::error::make_error_code(asio::error::connection_reset);
    }
    co_return co_await flush_network();
  }

  asio::awaitable<std::error_code> shutdown_send() override {
    SSL_shutdown(ssl_);
    if (auto ec = co_await flush_network()) co_return ec;
    co_return co_await inner_->shutdown_send();
  }

  void close() override { inner_->close(); }

  std::pair<std::error_code, std::size_t> read_ready(std::span<char> buffer) override {
    for (;;) {
      const int n = SSL_read(ssl_, buffer.data(), static_cast<int>(std::min<std::size_t>(buffer.size(), 1 << 30)));
      if (n > 0) return {{}, static_cast<std::size_t>(n)};
      const int err = SSL_get_error(ssl_, n);
      if (err == SSL_ERROR_ZERO_RETURN) return {asio::error::eof, 0};
      if (err != SSL_ERROR_WANT_READ) {
        ERR_clear_error();
        return {asio::error::make_error_code(asio::error::connection_reset), 0};
      }
      const std::size_t room = BIO_ctrl_get_write_guarantee(network_);
      if (room == 0) return {};
      auto [ec, got] = inner_->read_ready(std::span<char>(scratch_.data(), std::min(room, scratch_.size())));
      if (ec) return {ec, 0};
      if (got == 0) return {};
      BIO_write(network_, scratch_.data(), static_cast<int>(got));
    }
  }

  std::string tls_protocol() const override { return SSL_get_version(ssl_); }
  std::string channel_binding() const override { return end_point_hash(ssl_); }

 private:
  asio::awaitable<std::error_code> flush_network() {
    for (;;) {
      const int n = BIO_read(network_, scratch_.data(), static_cast<int>(scratch_.size()));
      if (n <= 0) co_return std::error_code{};
      if (auto ec = co_await inner_->write_all(std::string_view(scratch_.data(), static_cast<std::size_t>(n)))) co_return ec;
    }
  }

  asio::awaitable<std::error_code> fill_network() {
    const std::size_t room = BIO_ctrl_get_write_guarantee(network_);
    if (room == 0) co_return std::error_code{};
    auto [ec, n] = co_await inner_->read_some(std::span<char>(scratch_.data(), std::min(room, scratch_.size())));
    if (ec) co_return ec;
    BIO_write(network_, scratch_.data(), static_cast<int>(n));
    co_return std::error_code{};
  }

  std::unique_ptr<ByteStream> inner_;
  SSL* ssl_;
  BIO* network_;
  std::vector<char> scratch_;
};

}  // namespace

asio::awaitable<Result<std::unique_ptr<ByteStream>>> start_tls(std::unique_ptr<ByteStream> inner,
                                                               const TlsConnector& connector,
                                                               std::string server_name) {
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(connector.native_context()));
  if (ssl == nullptr) co_return fail(FailureKind::tls, "cannot start TLS: " + openssl_text::take_error_queue("unknown reason"));
  BIO* internal = nullptr;
  BIO* network = nullptr;
  if (BIO_new_bio_pair(&internal, bio_size, &network, bio_size) != 1) {
    SSL_free(ssl);
    co_return fail(FailureKind::tls, "cannot start TLS: " + openssl_text::take_error_queue("unknown reason"));
  }
  SSL_set_bio(ssl, internal, internal);
  SSL_set_connect_state(ssl);
  std::error_code parse_ec;
  const auto as_address = asio::ip::make_address(server_name, parse_ec);
  const bool is_address = !parse_ec;
  if (!server_name.empty() && !is_address) SSL_set_tlsext_host_name(ssl, server_name.c_str());
  if (connector.verify() == TlsVerify::full) {
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    const int set = is_address ? X509_VERIFY_PARAM_set1_ip_asc(param, server_name.c_str())
                               : X509_VERIFY_PARAM_set1_host(param, server_name.c_str(), server_name.size());
    if (set != 1 || server_name.empty()) {
      SSL_free(ssl);
      BIO_free(network);
      co_return fail(FailureKind::tls, "the server name cannot be checked against the certificate");
    }
  }
  (void)as_address;
  auto stream = std::make_unique<TlsStream>(std::move(inner), ssl, network);
  if (auto ec = co_await stream->handshake()) {
    const long verify = SSL_get_verify_result(ssl);
    std::string reason = verify != X509_V_OK ? std::string("certificate verification failed: ") +
                                                   X509_verify_cert_error_string(verify)
                                             : (ec == asio::error::access_denied ? openssl_text::take_error_queue("unknown reason") : ec.message());
    ERR_clear_error();
    co_return fail(FailureKind::tls, "TLS handshake failed: " + reason);
  }
  co_return std::unique_ptr<ByteStream>(std::move(stream));
}

}  // namespace wirestream
