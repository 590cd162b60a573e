#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "openssl_text/error_queue.hpp"
#include "base/status_macros.hpp"
#include "wirestream/tls.hpp"

namespace wirestream {
namespace {

struct BioFree { void operator()(BIO* b) const { BIO_free(b); } };
using BioPtr = std::unique_ptr<BIO, BioFree>;

BioPtr memory_bio(const std::string& data) { return BioPtr(BIO_new_mem_buf(data.data(), static_cast<int>(data.size()))); }

Result<void> add_roots(SSL_CTX* ctx, const std::vector<std::string>& roots) {
  X509_STORE* store = X509_STORE_new();
  if (store == nullptr) return fail(FailureKind::tls, "cannot create a certificate store");
  SSL_CTX_set_cert_store(ctx, store);
  for (const auto& pem : roots) {
    auto bio = memory_bio(pem);
    int added = 0;
    while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
      X509_STORE_add_cert(store, cert);
      X509_free(cert);
      ++added;
    }
    ERR_clear_error();
    if (added == 0) return fail(FailureKind::usage, "a CA certificate could not be read");
  }
  return {};
}

Result<void> add_pem_identity(SSL_CTX* ctx, const ClientIdentity& id) {
  auto cert_bio = memory_bio(id.certificate_pem);
  X509* cert = PEM_read_bio_X509(cert_bio.get(), nullptr, nullptr, nullptr);
  if (cert == nullptr) return fail(FailureKind::usage, "the client certificate could not be read");
  const int used = SSL_CTX_use_certificate(ctx, cert);
  X509_free(cert);
  if (used != 1) return fail(FailureKind::usage, "the client certificate could not be used");
  while (X509* extra = PEM_read_bio_X509(cert_bio.get(), nullptr, nullptr, nullptr)) {
    SSL_CTX_add0_chain_cert(ctx, extra);
  }
  ERR_clear_error();
  auto key_bio = memory_bio(id.private_key_pem);
  // An empty passphrase callback: an encrypted key fails instead of prompting on the terminal.
  EVP_PKEY* key = PEM_read_bio_PrivateKey(key_bio.get(), nullptr, [](char*, int, int, void*) { return 0; }, nullptr);
  if (key == nullptr) return fail(FailureKind::usage, "the client key could not be read");
  const int key_used = SSL_CTX_use_PrivateKey(ctx, key);
  EVP_PKEY_free(key);
  if (key_used != 1 || SSL_CTX_check_private_key(ctx) != 1) {
    ERR_clear_error();
    return fail(FailureKind::usage, "the client key does not belong to the certificate");
  }
  return {};
}

Result<void> add_pkcs12_identity(SSL_CTX* ctx, const ClientIdentity& id) {
  auto bio = memory_bio(id.pkcs12);
  PKCS12* p12 = d2i_PKCS12_bio(bio.get(), nullptr);
  if (p12 == nullptr) return fail(FailureKind::usage, "the PKCS#12 archive could not be read");
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  STACK_OF(X509)* chain = nullptr;
  const int parsed = PKCS12_parse(p12, id.pkcs12_password.c_str(), &key, &cert, &chain);
  PKCS12_free(p12);
  if (parsed != 1 || key == nullptr || cert == nullptr) {
    EVP_PKEY_free(key);
    X509_free(cert);
    sk_X509_pop_free(chain, X509_free);
    ERR_clear_error();
    return fail(FailureKind::usage, "the PKCS#12 archive could not be opened (wrong password?)");
  }
  const bool ok = SSL_CTX_use_certificate(ctx, cert) == 1 && SSL_CTX_use_PrivateKey(ctx, key) == 1 &&
                  SSL_CTX_check_private_key(ctx) == 1;
  for (int i = 0; chain != nullptr && i < sk_X509_num(chain); ++i) {
    X509* extra = sk_X509_value(chain, i);
    X509_up_ref(extra);
    SSL_CTX_add0_chain_cert(ctx, extra);
  }
  EVP_PKEY_free(key);
  X509_free(cert);
  sk_X509_pop_free(chain, X509_free);
  if (!ok) {
    ERR_clear_error();
    return fail(FailureKind::usage, "the client key does not belong to the certificate");
  }
  return {};
}

}  // namespace

Result<std::shared_ptr<const TlsConnector>> TlsConnector::build(const TlsSettings& settings) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (ctx == nullptr) return fail(FailureKind::tls, "cannot create a TLS context: " + openssl_text::take_error_queue("unknown reason"));
  std::shared_ptr<TlsConnector> connector(new TlsConnector());
  connector->context_ = ctx;
  connector->verify_ = settings.verify;
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  if (settings.verify == TlsVerify::none) {
    SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
  } else {
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    if (settings.roots_pem.empty()) {
      if (SSL_CTX_set_default_verify_paths(ctx) != 1) return fail(FailureKind::tls, "the system's trusted roots cannot be loaded");
    } else if (auto ok = add_roots(ctx, settings.roots_pem); !ok) {
      return ondrel::Unexpected(std::move(ok).error());
    }
  }
  if (settings.identity) {
    const auto& id = *settings.identity;
    ONDREL_RETURN_IF_ERROR(id.pkcs12.empty() ? add_pem_identity(ctx, id) : add_pkcs12_identity(ctx, id));
  }
  return std::shared_ptr<const TlsConnector>(std::move(connector));
}

TlsConnector::~TlsConnector() { SSL_CTX_free(static_cast<SSL_CTX*>(context_)); }

}  // namespace wirestream
