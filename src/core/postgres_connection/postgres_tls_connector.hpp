#pragma once
// The TLS connector of a PostgreSQL connection, built once per connect from the verification
// level and the certificate material the profile names, and shared by every attempt of the
// address race and by the session's cancel requests.

#include <memory>

#include "base/expected.hpp"
#include "contracts/error.hpp"
#include "core/connection_security/client_certificate_bundle.hpp"
#include "pgwire/tls.hpp"

namespace ondrel::postgres_connection {

// `none` accepts any server certificate (sslMode prefer and require, as libpq does); `chain`
// checks the chain only; `full` checks the chain and the host name. Under chain and full a CA
// file replaces the system's roots; under none it is not used. The profile's client certificate
// is presented whenever the profile names one; no certificate is ever taken from anywhere else,
// so a server that was not verified sees a client certificate only when the profile asked for it.
// Fails with connection_invalid_input when the certificate and key do not belong together, and
// connection_unavailable when the TLS library refuses the settings.
Expected<std::shared_ptr<const pgwire::TlsConnector>, AppError> build_tls_connector(
    pgwire::TlsVerify verification, const connection_security::ClientTlsMaterial& material);

}  // namespace ondrel::postgres_connection
