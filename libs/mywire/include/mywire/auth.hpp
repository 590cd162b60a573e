#pragma once
// The client side of the authentication methods. Each answers the bytes to send for a password and
// the server's scramble; an empty password is sent as an empty answer where the method says so.

#include <string>
#include <string_view>

#include "mywire/error.hpp"

namespace mywire {

// mysql_native_password: SHA1(password) XOR SHA1(scramble + SHA1(SHA1(password))).
std::string native_password_answer(std::string_view password, std::string_view scramble);
// caching_sha2_password's fast path: SHA256(password) XOR SHA256(SHA256(SHA256(password)) + scramble).
std::string caching_sha2_answer(std::string_view password, std::string_view scramble);
// sha256_password and caching_sha2_password without TLS: the password and a NUL, XOR the scramble
// repeated, encrypted with the server's RSA public key (PEM) under OAEP padding.
Result<std::string> rsa_password_answer(std::string_view password, std::string_view scramble,
                                        std::string_view public_key_pem);
// MariaDB's client_ed25519: an Ed25519 signature of the scramble by the key whose secret is
// SHA512(password).
std::string ed25519_answer(std::string_view password, std::string_view scramble);

// Overwrites a secret in a way the compiler does not remove, then empties it.
void wipe(std::string& secret);

}  // namespace mywire
