#include "core/connection_security/client_certificate_bundle.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <memory>

#include "base/status_macros.hpp"
#include "base/utf8.hpp"

namespace ondrel::connection_security {
namespace {

constexpr std::string_view kPkcs8Begin = "-----BEGIN PRIVATE KEY-----";

std::string trimmed(std::string_view text) { return std::string(utf8::trim_white_space(text)); }

AppError invalid(std::string message) { return AppError(ErrorCode::connection_invalid_input, std::move(message)); }

platform::SecretBytes take_secret(std::string& text) {
  platform::SecretBytes bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  platform::wipe_bytes(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
  text.clear();
  return bytes;
}

bool is_pkcs12_file(const std::string& path, const std::string& bytes) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) {
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    if (ext == "p12" || ext == "pfx") return true;
  }
  return bytes.size() < 11 || bytes.find("-----BEGIN ") == std::string::npos;
}

// The test import of a bundle; the identity it makes is released at once.
bool pkcs12_opens(const platform::SecretBytes& bundle, const platform::SecretBytes& password) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(bundle.data(), static_cast<int>(bundle.size())),
                                                &BIO_free);
  if (!bio) return false;
  std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(d2i_PKCS12_bio(bio.get(), nullptr), &PKCS12_free);
  bool ok = false;
  if (p12) {
    std::string pass(reinterpret_cast<const char*>(password.data()), password.size());
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* chain = nullptr;
    ok = PKCS12_parse(p12.get(), pass.c_str(), &key, &cert, &chain) == 1 && key != nullptr && cert != nullptr;
    EVP_PKEY_free(key);
    X509_free(cert);
    sk_X509_pop_free(chain, X509_free);
    platform::wipe_bytes(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(pass.data()), pass.size()));
  }
  ERR_clear_error();
  return ok;
}

bool pem_pair_matches(const std::string& certificate, const platform::SecretBytes& key_pem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> cert_bio(
      BIO_new_mem_buf(certificate.data(), static_cast<int>(certificate.size())), &BIO_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> key_bio(BIO_new_mem_buf(key_pem.data(), static_cast<int>(key_pem.size())),
                                                    &BIO_free);
  bool ok = false;
  if (cert_bio && key_bio) {
    std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_bio_X509(cert_bio.get(), nullptr, nullptr, nullptr),
                                                     &X509_free);
    // An empty passphrase callback result keeps OpenSSL from prompting on the terminal.
    pem_password_cb* no_prompt = [](char*, int, int, void*) { return 0; };
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PrivateKey(key_bio.get(), nullptr, no_prompt, nullptr), &EVP_PKEY_free);
    ok = cert && key && X509_check_private_key(cert.get(), key.get()) == 1;
  }
  ERR_clear_error();
  return ok;
}

AppError key_form_error(const std::string& key_path, std::string_view state) {
  return invalid("The client key " + key_path + " is " + std::string(state) + ". Ondrel reads unencrypted PKCS#8 keys (" +
                 std::string(kPkcs8Begin) + "); convert it with: openssl pkcs8 -topk8 -nocrypt -in " + key_path +
                 " -out client-key.pk8.pem");
}

std::optional<AppError> check_key_form(const std::string& key_path, const platform::SecretBytes& key) {
  const std::string_view text(reinterpret_cast<const char*>(key.data()), key.size());
  if (text.find("-----BEGIN ENCRYPTED PRIVATE KEY-----") != std::string_view::npos ||
      text.find("Proc-Type: 4,ENCRYPTED") != std::string_view::npos) {
    return key_form_error(key_path, "encrypted (or use a PKCS#12 bundle, whose password Ondrel keeps)");
  }
  if (text.find("-----BEGIN RSA PRIVATE KEY-----") != std::string_view::npos ||
      text.find("-----BEGIN EC PRIVATE KEY-----") != std::string_view::npos) {
    return key_form_error(key_path, "in the older PKCS#1 or SEC1 form");
  }
  if (text.find(kPkcs8Begin) != std::string_view::npos) return std::nullopt;
  return invalid("The client key " + key_path + " holds no PEM private key (" + std::string(kPkcs8Begin) + ").");
}

}  // namespace

AppError client_certificate_mismatch_error(const std::string& certificate_path, const std::string& key_path) {
  return invalid("Ondrel could not use the client certificate " + certificate_path + " with the key " + key_path +
                 ". Check that the key belongs to the certificate.");
}

Expected<ClientTlsMaterial, AppError> load_client_certificate_bundle(
    const std::optional<profiles::ConnectionSecurityOptions>& options, bool tls_in_use) {
  ClientTlsMaterial material;
  if (!tls_in_use || !options) return material;

  const std::string ca_path = trimmed(options->caCertificatePath);
  if (!ca_path.empty()) {
    ONDREL_ASSIGN_OR_RETURN(auto ca, read_ca_certificate_file(ca_path));
    material.ca = std::move(ca);
  }

  const std::string certificate_setting = trimmed(options->clientCertificatePath);
  if (certificate_setting.empty()) return material;
  const std::string certificate_path = expand_home_path(certificate_setting);
  auto certificate = read_small_text_file(certificate_path, "client certificate");
  if (!certificate) return Unexpected(std::move(certificate).error());

  if (is_pkcs12_file(certificate_path, *certificate)) {
    Pkcs12Bundle bundle;
    bundle.bundle = take_secret(*certificate);
    if (options->clientCertificatePassword) {
      std::string password = *options->clientCertificatePassword;
      bundle.password = take_secret(password);
    }
    if (!pkcs12_opens(bundle.bundle, bundle.password)) {
      return Unexpected(invalid("Ondrel could not open the client certificate bundle " + certificate_path +
                                ": the password is wrong, or it is not a PKCS#12 (.p12, .pfx) file."));
    }
    material.client = ClientIdentity(std::move(bundle));
    return material;
  }

  const std::string key_setting = trimmed(options->clientKeyPath);
  if (key_setting.empty()) {
    return Unexpected(invalid("The client certificate " + certificate_path +
                              " needs its private key. Choose the key file, or use a PKCS#12 (.p12) bundle that holds both."));
  }
  const std::string key_path = expand_home_path(key_setting);
  ONDREL_ASSIGN_OR_RETURN(auto key_text, read_small_text_file(key_path, "client key"));
  PemPair pair;
  pair.key_pem = take_secret(key_text);
  if (auto refused = check_key_form(key_path, pair.key_pem)) return Unexpected(std::move(*refused));
  if (!pem_pair_matches(*certificate, pair.key_pem)) {
    return Unexpected(client_certificate_mismatch_error(certificate_path, key_path));
  }
  pair.certificate_pem = std::move(*certificate);
  material.client = ClientIdentity(std::move(pair));
  return material;
}

}  // namespace ondrel::connection_security
