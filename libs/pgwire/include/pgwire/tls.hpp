#pragma once
// TLS for PostgreSQL connections: wirestream's TlsConnector (verification policy, trusted roots and
// client identity, built once and shared by a connection and its cancel requests) and how libpq's
// sslmode names choose between negotiation and verification.

#include <optional>
#include <string_view>

#include "wirestream/tls.hpp"

namespace pgwire {

using wirestream::ClientIdentity;
using wirestream::TlsConnector;
using wirestream::TlsSettings;
using wirestream::TlsVerify;

// Whether and how TLS is negotiated, in the standard meaning of libpq's sslmode.
enum class TlsNegotiation {
  disable,  // never
  allow,    // plain first; TLS only when the server refuses the plain login
  prefer,   // TLS when the server offers it
  require,  // TLS or fail
};

// The libpq names: "disable", "allow", "prefer", "require", "verify-ca", "verify-full".
struct SslMode {
  TlsNegotiation negotiation;
  TlsVerify verify;
};
std::optional<SslMode> parse_sslmode(std::string_view name);

}  // namespace pgwire
