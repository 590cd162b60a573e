#include "mywire/auth.hpp"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>

#include "ed25519.hpp"

namespace mywire {
namespace {

std::string digest(const EVP_MD* md, std::string_view a, std::string_view b = {}) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, md, nullptr);
  EVP_DigestUpdate(ctx, a.data(), a.size());
  if (!b.empty()) EVP_DigestUpdate(ctx, b.data(), b.size());
  EVP_DigestFinal_ex(ctx, out, &len);
  EVP_MD_CTX_free(ctx);
  std::string s(reinterpret_cast<const char*>(out), len);
  OPENSSL_cleanse(out, sizeof out);
  return s;
}

// x XOR y, both of x's length.
std::string xor_with(std::string x, std::string_view y) {
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<char>(x[i] ^ y[i]);
  return x;
}

}  // namespace

void wipe(std::string& secret) {
  if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
  secret.clear();
}

std::string native_password_answer(std::string_view password, std::string_view scramble) {
  if (password.empty()) return {};
  std::string stage1 = digest(EVP_sha1(), password);
  std::string stage2 = digest(EVP_sha1(), stage1);
  std::string mask = digest(EVP_sha1(), scramble.substr(0, 20), stage2);
  std::string answer = xor_with(stage1, mask);
  wipe(stage1);
  wipe(stage2);
  wipe(mask);
  return answer;
}

std::string caching_sha2_answer(std::string_view password, std::string_view scramble) {
  if (password.empty()) return {};
  std::string stage1 = digest(EVP_sha256(), password);
  std::string stage2 = digest(EVP_sha256(), stage1);
  std::string mask = digest(EVP_sha256(), stage2, scramble.substr(0, 20));
  std::string answer = xor_with(stage1, mask);
  wipe(stage1);
  wipe(stage2);
  wipe(mask);
  return answer;
}

Result<std::string> rsa_password_answer(std::string_view password, std::string_view scramble,
                                        std::string_view public_key_pem) {
  if (scramble.empty()) return fail(ErrorKind::protocol, "the server sent an empty scramble");
  BIO* bio = BIO_new_mem_buf(public_key_pem.data(), static_cast<int>(public_key_pem.size()));
  EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (key == nullptr) {
    ERR_clear_error();
    return fail(ErrorKind::authentication, "the server's RSA public key could not be read");
  }
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> owned(key, EVP_PKEY_free);
  std::string plain(password);
  plain.push_back('\0');
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(plain[i] ^ scramble[i % scramble.size()]);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
  std::string out;
  std::size_t len = 0;
  const bool ok = ctx != nullptr && EVP_PKEY_encrypt_init(ctx) == 1 &&
                  EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING) == 1 &&
                  EVP_PKEY_encrypt(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(plain.data()), plain.size()) == 1 &&
                  (out.resize(len), EVP_PKEY_encrypt(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                                                     reinterpret_cast<const unsigned char*>(plain.data()), plain.size()) == 1);
  EVP_PKEY_CTX_free(ctx);
  wipe(plain);
  if (!ok) {
    ERR_clear_error();
    return fail(ErrorKind::authentication, "the password could not be encrypted with the server's RSA key (too short a key?)");
  }
  out.resize(len);
  return out;
}

std::string ed25519_answer(std::string_view password, std::string_view scramble) {
  std::string secret = digest(EVP_sha512(), password);
  std::string signature = detail::ed25519_sign(secret, scramble);
  wipe(secret);
  return signature;
}

}  // namespace mywire
