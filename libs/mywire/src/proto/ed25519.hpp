#pragma once

#include <string>
#include <string_view>

namespace mywire::detail {

// An Ed25519 signature (R || S, 64 bytes) of `message` by the key whose expanded secret is
// `expanded` (the 64-byte SHA-512 of the secret: the scalar's bytes, then the nonce prefix).
// Standard Ed25519 is this with SHA512(32-byte seed); MariaDB hashes the whole password instead.
std::string ed25519_sign(std::string_view expanded, std::string_view message);

}  // namespace mywire::detail
