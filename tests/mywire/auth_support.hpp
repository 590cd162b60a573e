#pragma once
// The server's side of the authentication methods, written from what the server stores and checks,
// so the tests and the fake server verify the client's answers the way a server does.

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>

#include <memory>
#include <string>
#include <string_view>

namespace mywire::test {

inline std::string sha1(std::string_view s) {
  unsigned char d[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(s.data()), s.size(), d);
  return std::string(reinterpret_cast<char*>(d), sizeof d);
}
inline std::string sha256(std::string_view s) {
  unsigned char d[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(s.data()), s.size(), d);
  return std::string(reinterpret_cast<char*>(d), sizeof d);
}
inline std::string xor_of(std::string a, std::string_view b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) a[i] = static_cast<char>(a[i] ^ b[i]);
  return a;
}

// mysql_native_password: the server keeps SHA1(SHA1(password)).
inline bool native_answer_matches(std::string_view answer, std::string_view password, std::string_view scramble) {
  const std::string stored = sha1(sha1(password));
  if (answer.size() != 20) return false;
  const std::string candidate = xor_of(std::string(answer), sha1(std::string(scramble) + stored));
  return sha1(candidate) == stored;
}

// caching_sha2_password's fast path: the server's cache holds SHA256(SHA256(password)).
inline bool caching_sha2_answer_matches(std::string_view answer, std::string_view password, std::string_view scramble) {
  const std::string stored = sha256(sha256(password));
  if (answer.size() != 32) return false;
  const std::string candidate = xor_of(std::string(answer), sha256(stored + std::string(scramble)));
  return sha256(candidate) == stored;
}

// The authentication answer inside a login message: after the 32 fixed bytes and the user name,
// a length byte and the answer.
inline std::string answer_in_login(std::string_view login) {
  const std::size_t at = login.find('\0', 32) + 1;
  const auto len = static_cast<unsigned char>(login[at]);
  return std::string(login.substr(at + 1, len));
}

// An RSA key pair for the RSA exchange.
struct RsaKey {
  std::shared_ptr<EVP_PKEY> key;
  std::string public_pem;

  static RsaKey make() {
    RsaKey k;
    k.key.reset(EVP_RSA_gen(2048), EVP_PKEY_free);
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, k.key.get());
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    k.public_pem.assign(data, static_cast<std::size_t>(n));
    BIO_free(bio);
    return k;
  }
  // Decrypts an OAEP block and undoes the XOR with the scramble: the password and its NUL.
  std::string decrypt(std::string_view cipher, std::string_view scramble) const {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key.get(), nullptr);
    EVP_PKEY_decrypt_init(ctx);
    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING);
    std::size_t len = 0;
    EVP_PKEY_decrypt(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(cipher.data()), cipher.size());
    std::string out(len, '\0');
    const int ok = EVP_PKEY_decrypt(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                                    reinterpret_cast<const unsigned char*>(cipher.data()), cipher.size());
    EVP_PKEY_CTX_free(ctx);
    if (ok != 1) return "<undecryptable>";
    out.resize(len);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ scramble[i % scramble.size()]);
    return out;
  }
};

}  // namespace mywire::test
