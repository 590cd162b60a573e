#include "quorvane/client/tls_stream.hpp"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>

#include "base/status_macros.hpp"
#include "openssl_text/error_queue.hpp"
#include "quorvane/client/ca_sources.hpp"
#include "quorvane/tds/packet.hpp"

namespace quorvane {
namespace {

constexpr std::size_t kMaxFlightPayload = 4088;

TdsResult<std::vector<X509*>> read_certificates(std::span<const std::uint8_t> bytes) {
  std::vector<X509*> out;
  BIO* bio = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
  while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) out.push_back(cert);
  BIO_free(bio);
  ERR_clear_error();
  if (out.empty()) {
    const unsigned char* p = bytes.data();
    if (X509* der = d2i_X509(nullptr, &p, static_cast<long>(bytes.size()))) out.push_back(der);
    ERR_clear_error();
  }
  if (out.empty()) return fail(TdsError::tls("trust source holds no usable certificate"));
  return out;
}

TdsStatus use_pkcs12(SSL_CTX* ctx, const TlsClientIdentity& id) {
  const unsigned char* p = id.pkcs12.data();
  PKCS12* archive = d2i_PKCS12(nullptr, &p, static_cast<long>(id.pkcs12.size()));
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  STACK_OF(X509)* chain = nullptr;
  std::string password(id.pkcs12_password.view());  // needs a terminating zero
  const bool parsed = archive != nullptr && PKCS12_parse(archive, password.c_str(), &key, &cert, &chain) == 1;
  wipe_and_release(password);
  PKCS12_free(archive);
  bool ok = parsed && cert != nullptr && key != nullptr && SSL_CTX_use_certificate(ctx, cert) == 1 &&
            SSL_CTX_use_PrivateKey(ctx, key) == 1 && SSL_CTX_check_private_key(ctx) == 1;
  for (int i = 0; ok && chain != nullptr && i < sk_X509_num(chain); ++i) ok = SSL_CTX_add1_chain_cert(ctx, sk_X509_value(chain, i)) == 1;
  X509_free(cert);
  EVP_PKEY_free(key);
  sk_X509_pop_free(chain, X509_free);
  ERR_clear_error();
  if (!ok) return fail(TdsError::tls("client certificate cannot be read"));
  return {};
}

TdsStatus use_identity(SSL_CTX* ctx, const TlsClientIdentity& id) {
  if (!id.pkcs12.empty()) return use_pkcs12(ctx, id);
  auto certs = read_certificates(id.certificate_pem);
  if (!certs) return fail(TdsError::tls("client certificate cannot be read"));
  int ok = SSL_CTX_use_certificate(ctx, (*certs)[0]);
  for (std::size_t i = 1; ok == 1 && i < certs->size(); ++i) ok = SSL_CTX_add1_chain_cert(ctx, (*certs)[i]) == 1;
  for (X509* c : *certs) X509_free(c);
  if (ok != 1) return fail(TdsError::tls("client certificate rejected: " + openssl_text::take_error_queue("")));
  BIO* bio = BIO_new_mem_buf(id.key_pem.view().data(), static_cast<int>(id.key_pem.view().size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (key == nullptr) {
    ERR_clear_error();
    return fail(TdsError::tls("client certificate key cannot be read"));
  }
  ok = SSL_CTX_use_PrivateKey(ctx, key);
  EVP_PKEY_free(key);
  if (ok != 1 || SSL_CTX_check_private_key(ctx) != 1) {
    return fail(TdsError::tls("client certificate key does not match: " + openssl_text::take_error_queue("")));
  }
  return {};
}

}  // namespace

TdsResult<std::unique_ptr<TlsByteStream>> TlsByteStream::create(std::unique_ptr<TdsByteStream> inner,
                                                                 const TlsOptions& o) {
  ERR_clear_error();
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (ctx == nullptr) return fail(TdsError::tls(openssl_text::take_error_queue("")));
  auto fail_with = [&](TdsError e) -> TdsResult<std::unique_ptr<TlsByteStream>> {
    SSL_CTX_free(ctx);
    return fail(std::move(e));
  };
  if (o.client_identity != nullptr) {
    if (auto s = use_identity(ctx, *o.client_identity); !s) return fail_with(s.error());
  }
  if (o.trust_all) {
    SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
  } else {
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    if (o.use_system_roots) SSL_CTX_set_default_verify_paths(ctx);
    X509_STORE* store = SSL_CTX_get_cert_store(ctx);
    auto roots = load_ca_sources(o.trust_sources);
    if (!roots) return fail_with(roots.error());
    for (const Bytes& der : *roots) {
      const unsigned char* p = der.data();
      X509* c = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
      X509_STORE_add_cert(store, c);
      X509_free(c);
    }
    ERR_clear_error();
  }
  SSL* ssl = SSL_new(ctx);
  if (ssl == nullptr) return fail_with(TdsError::tls(openssl_text::take_error_queue("")));
  SSL_set_bio(ssl, BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
  SSL_set_connect_state(ssl);
  if (o.alpn_tds8) {
    static const unsigned char alpn[] = {7, 't', 'd', 's', '/', '8', '.', '0'};
    SSL_set_alpn_protos(ssl, alpn, sizeof alpn);
  }
  if (!o.trust_all) {
    unsigned char ip[16];
    const bool is_ip = inet_pton(AF_INET, o.server_name.c_str(), ip) == 1 || inet_pton(AF_INET6, o.server_name.c_str(), ip) == 1;
    if (is_ip) {
      X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), o.server_name.c_str());
    } else {
      SSL_set_tlsext_host_name(ssl, o.server_name.c_str());
      SSL_set1_host(ssl, o.server_name.c_str());
    }
  }
  return std::unique_ptr<TlsByteStream>(new TlsByteStream(std::move(inner), ctx, ssl));
}

TlsByteStream::TlsByteStream(std::unique_ptr<TdsByteStream> inner, SSL_CTX* ctx, SSL* ssl)
    : inner_(std::move(inner)), ctx_(ctx), ssl_(ssl) {}

TlsByteStream::~TlsByteStream() {
  SSL_free(ssl_);
  SSL_CTX_free(ctx_);
}

std::unique_ptr<TdsByteStream> TlsByteStream::release_inner() { return std::move(inner_); }

TdsError TlsByteStream::failure(int ret, const char* what) {
  const int err = SSL_get_error(ssl_, ret);
  std::string text = openssl_text::take_error_queue("");
  const long verify = SSL_get_verify_result(ssl_);
  // The reason in brackets, as other TLS stacks word it, so the engine can pick it out.
  if (verify != X509_V_OK) text = std::string("certificate verify failed (") + X509_verify_cert_error_string(verify) + ")";
  if (text.empty()) text = std::string(what) + " failed (OpenSSL error " + std::to_string(err) + ")";
  return TdsError::tls(text);
}

asio::awaitable<TdsStatus> TlsByteStream::flush_out() {
  if (broken_) co_return fail(TdsError::io(IoKind::BrokenPipe, "the TLS session was broken by an interrupted write"));
  BIO* wbio = SSL_get_wbio(ssl_);
  const std::size_t pending = BIO_ctrl_pending(wbio);
  if (pending == 0) co_return TdsStatus{};
  Bytes out(pending);
  BIO_read(wbio, out.data(), static_cast<int>(pending));
  // Whatever stops this write, the records it carried are gone from OpenSSL: a stream that did not
  // send them all is broken for good.
  broken_ = true;
  if (!framing_) {
    auto written = co_await inner_->write_all(out);
    if (written) broken_ = false;
    co_return written;
  }
  // One flight as PRELOGIN packets; a flight too large for one packet continues in the next.
  Bytes framed;
  for (std::size_t at = 0; at < out.size(); at += kMaxFlightPayload) {
    const std::size_t n = std::min(kMaxFlightPayload, out.size() - at);
    TdsPacket packet;
    packet.header = TdsPacketHeader::prelogin(0);
    packet.header.status = at + n == out.size() ? packet_status::EndOfMessage : packet_status::NormalMessage;
    packet.payload.assign(out.begin() + static_cast<std::ptrdiff_t>(at), out.begin() + static_cast<std::ptrdiff_t>(at + n));
    packet.encode(framed);
  }
  auto written = co_await inner_->write_all(framed);
  if (written) broken_ = false;
  co_return written;
}

asio::awaitable<TdsResult<bool>> TlsByteStream::fill_in() {
  for (;;) {
    if (!framing_ && !in_.empty()) {
      BIO_write(SSL_get_rbio(ssl_), in_.data(), static_cast<int>(in_.size()));
      in_.clear();
      co_return true;
    }
    if (framing_) {
      if (packet_left_ == 0 && in_.size() >= 8) {
        if (in_[0] != packet_type::PreLogin) {
          co_return fail(TdsError::io(IoKind::InvalidData, "expected a pre-login packet during the TLS handshake"));
        }
        const std::size_t len = (std::size_t{in_[2]} << 8) | in_[3];
        if (len < 8) co_return fail(TdsError::io(IoKind::InvalidData, "pre-login packet length shorter than its header"));
        packet_left_ = len - 8;
        in_.erase(in_.begin(), in_.begin() + 8);
        if (packet_left_ == 0) continue;  // an empty packet carries nothing for TLS
      }
      if (packet_left_ > 0 && !in_.empty()) {
        const std::size_t n = std::min(packet_left_, in_.size());
        BIO_write(SSL_get_rbio(ssl_), in_.data(), static_cast<int>(n));
        in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(n));
        packet_left_ -= n;
        co_return true;
      }
    }
    std::uint8_t buf[16384];
    ONDREL_CO_ASSIGN_OR_RETURN(auto got, co_await inner_->read_some(buf));
    if (got == 0) co_return false;
    in_.insert(in_.end(), buf, buf + got);
  }
}

asio::awaitable<TdsStatus> TlsByteStream::handshake(bool prelogin_framing) {
  framing_ = prelogin_framing;
  for (;;) {
    ERR_clear_error();
    const int r = SSL_do_handshake(ssl_);
    if (auto s = co_await flush_out(); !s) co_return fail(TdsError::tls(s.error().display()));
    if (r == 1) break;
    if (SSL_get_error(ssl_, r) != SSL_ERROR_WANT_READ) co_return fail(failure(r, "TLS handshake"));
    auto more = co_await fill_in();
    if (!more) co_return fail(TdsError::tls(more.error().message));
    if (!*more) co_return fail(TdsError::tls("the server closed the connection during the TLS handshake"));
  }
  framing_ = false;
  // Bytes that arrived behind the last handshake packet are bare TLS records.
  co_return TdsStatus{};
}

asio::awaitable<TdsResult<std::size_t>> TlsByteStream::read_some(std::span<std::uint8_t> into) {
  for (;;) {
    if (broken_) co_return fail(TdsError::io(IoKind::BrokenPipe, "the TLS session was broken by an interrupted write"));
    ERR_clear_error();
    const int r = SSL_read(ssl_, into.data(), static_cast<int>(std::min<std::size_t>(into.size(), 1 << 30)));
    if (r > 0) co_return static_cast<std::size_t>(r);
    const int err = SSL_get_error(ssl_, r);
    if (err == SSL_ERROR_ZERO_RETURN) co_return std::size_t{0};
    if (err != SSL_ERROR_WANT_READ) co_return fail(TdsError::io(IoKind::BrokenPipe, failure(r, "TLS read").display()));
    if (auto s = co_await flush_out(); !s) {
      // Records that did not all go out break the session: that is no clean stop of this read.
      if (broken_) co_return fail(TdsError::io(IoKind::BrokenPipe, s.error().display()));
      co_return fail(s.error());
    }
    // A stopped inner read took no bytes, so OpenSSL and `in_` are as they were.
    ONDREL_CO_ASSIGN_OR_RETURN(auto more, co_await fill_in());
    if (!more) co_return std::size_t{0};
  }
}

asio::awaitable<TdsStatus> TlsByteStream::write_all(std::span<const std::uint8_t> bytes) {
  if (broken_) co_return fail(TdsError::io(IoKind::BrokenPipe, "the TLS session was broken by an interrupted write"));
  std::size_t at = 0;
  while (at < bytes.size()) {
    ERR_clear_error();
    const int r = SSL_write(ssl_, bytes.data() + at, static_cast<int>(std::min<std::size_t>(bytes.size() - at, 1 << 30)));
    if (r <= 0) co_return fail(TdsError::io(IoKind::BrokenPipe, failure(r, "TLS write").display()));
    at += static_cast<std::size_t>(r);
    ONDREL_CO_RETURN_IF_ERROR(co_await flush_out());
  }
  co_return TdsStatus{};
}

}  // namespace quorvane
