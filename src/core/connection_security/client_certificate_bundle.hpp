#pragma once
// Turns a connection's certificate paths into checked TLS material just before it connects, and
// says in plain words what is wrong with a file that cannot be used.

#include <optional>
#include <string>
#include <variant>

#include "contracts/error.hpp"
#include "base/expected.hpp"
#include "core/connection_security/certificate_files.hpp"
#include "core/profiles/saved_profile.hpp"
#include "platform/secret_bytes.hpp"

namespace ondrel::connection_security {

// An unencrypted PKCS#8 key beside its certificate; the key bytes are wiped on release.
struct PemPair {
  std::string certificate_pem;
  platform::SecretBytes key_pem;
};

// A PKCS#12 bundle and its password (empty without one); both wiped on release.
struct Pkcs12Bundle {
  platform::SecretBytes bundle;
  platform::SecretBytes password;
};

using ClientIdentity = std::variant<PemPair, Pkcs12Bundle>;

struct ClientTlsMaterial {
  std::optional<ClientIdentity> client;
  std::optional<CaCertificateFile> ca;
};

// `tls_in_use` is false exactly when the connection's sslMode is "disable"; then no file is read.
Expected<ClientTlsMaterial, AppError> load_client_certificate_bundle(
    const std::optional<profiles::ConnectionSecurityOptions>& options, bool tls_in_use);

AppError client_certificate_mismatch_error(const std::string& certificate_path, const std::string& key_path);

}  // namespace ondrel::connection_security
