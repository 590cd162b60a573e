#include "support/test_pki.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace ondrel::test_support {
namespace {

EVP_PKEY* new_key() { return EVP_EC_gen("P-256"); }

std::string pem_of(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  std::string s(data, static_cast<std::size_t>(n));
  BIO_free(bio);
  return s;
}

std::string pem_of(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  std::string s(data, static_cast<std::size_t>(n));
  BIO_free(bio);
  return s;
}

void add_ext(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

X509* make_cert(const char* cn, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuer_key, bool ca, const char* san, long serial) {
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  X509_set_issuer_name(cert, issuer != nullptr ? X509_get_subject_name(issuer) : name);
  X509* signer = issuer != nullptr ? issuer : cert;
  add_ext(cert, signer, NID_basic_constraints, ca ? "critical,CA:TRUE" : "critical,CA:FALSE");
  if (ca) add_ext(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  if (san != nullptr) add_ext(cert, signer, NID_subject_alt_name, san);
  X509_sign(cert, issuer_key != nullptr ? issuer_key : key, EVP_sha256());
  return cert;
}

TestPki make() {
  TestPki p;
  EVP_PKEY* ca_key = new_key();
  X509* ca = make_cert("quorvane test CA", ca_key, nullptr, nullptr, true, nullptr, 1);
  EVP_PKEY* server_key = new_key();
  X509* server = make_cert("localhost", server_key, ca, ca_key, false, "DNS:localhost,IP:127.0.0.1", 2);
  EVP_PKEY* client_key = new_key();
  X509* client = make_cert("quorvane test client", client_key, ca, ca_key, false, nullptr, 3);
  EVP_PKEY* other_key = new_key();
  X509* other = make_cert("unrelated CA", other_key, nullptr, nullptr, true, nullptr, 4);
  if (ca == nullptr || server == nullptr || client == nullptr || other == nullptr) throw std::runtime_error("test PKI");
  p.ca_cert_pem = pem_of(ca);
  p.server_cert_pem = pem_of(server);
  p.server_key_pem = pem_of(server_key);
  p.client_cert_pem = pem_of(client);
  p.client_key_pem = pem_of(client_key);
  p.other_ca_cert_pem = pem_of(other);
  PKCS12* archive = PKCS12_create("p12-pass", "client", client_key, client, nullptr, 0, 0, 0, 0, 0);
  if (archive == nullptr) throw std::runtime_error("test PKCS#12");
  unsigned char* der = nullptr;
  const int n = i2d_PKCS12(archive, &der);
  p.client_pkcs12.assign(reinterpret_cast<const char*>(der), static_cast<std::size_t>(n));
  OPENSSL_free(der);
  PKCS12_free(archive);
  for (X509* c : {ca, server, client, other}) X509_free(c);
  for (EVP_PKEY* k : {ca_key, server_key, client_key, other_key}) EVP_PKEY_free(k);
  return p;
}

}  // namespace

const TestPki& test_pki() {
  static const TestPki pki = make();
  return pki;
}

}  // namespace ondrel::test_support
