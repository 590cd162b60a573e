#include "core/postgres_connection/postgres_tls_connector.hpp"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <string>
#include <utility>
#include <variant>

#include "base/overloaded.hpp"
#include "platform/secret_bytes.hpp"

namespace ondrel::postgres_connection {
namespace {

// The CA file's certificates are kept as DER; the connector reads PEM.
std::string der_to_pem(const std::string& der) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
  if (cert == nullptr) return {};
  BIO* bio = BIO_new(BIO_s_mem());
  std::string pem;
  if (bio != nullptr && PEM_write_bio_X509(bio, cert) == 1) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    if (size > 0) pem.assign(data, static_cast<std::size_t>(size));
  }
  BIO_free(bio);
  X509_free(cert);
  return pem;
}

std::string as_text(const platform::SecretBytes& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The connector keeps its own copies inside OpenSSL; ours are wiped as soon as it is built.
struct SettingsWipe {
  pgwire::TlsSettings& settings;
  ~SettingsWipe() {
    if (!settings.identity) return;
    platform::wipe_string(settings.identity->private_key_pem);
    platform::wipe_string(settings.identity->pkcs12);
    platform::wipe_string(settings.identity->pkcs12_password);
  }
};

}  // namespace

Expected<std::shared_ptr<const pgwire::TlsConnector>, AppError> build_tls_connector(
    pgwire::TlsVerify verification, const connection_security::ClientTlsMaterial& material) {
  pgwire::TlsSettings settings;
  SettingsWipe wipe{settings};
  settings.verify = verification;
  if (verification != pgwire::TlsVerify::none && material.ca) {
    for (const auto& der : material.ca->certificates) {
      std::string pem = der_to_pem(der);
      if (pem.empty()) return Unexpected(AppError::of(ErrorCode::connection_unavailable));
      settings.roots_pem.push_back(std::move(pem));
    }
  }
  if (material.client) {
    pgwire::ClientIdentity identity;
    std::visit(Overloaded{
                   [&](const connection_security::PemPair& pair) {
                     identity.certificate_pem = pair.certificate_pem;
                     identity.private_key_pem = as_text(pair.key_pem);
                   },
                   [&](const connection_security::Pkcs12Bundle& bundle) {
                     identity.pkcs12 = as_text(bundle.bundle);
                     identity.pkcs12_password = as_text(bundle.password);
                   },
               },
               *material.client);
    settings.identity = std::move(identity);
  }
  auto connector = pgwire::TlsConnector::build(settings);
  if (connector) return std::move(*connector);
  if (connector.error().kind == wirestream::FailureKind::usage && material.client) {
    return Unexpected(AppError(ErrorCode::connection_invalid_input,
                               "Ondrel could not use the client certificate and key together. Check that the key "
                               "belongs to the certificate."));
  }
  return Unexpected(AppError::of(ErrorCode::connection_unavailable));
}

}  // namespace ondrel::postgres_connection
