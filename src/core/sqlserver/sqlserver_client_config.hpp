#pragma once
// The TDS client configuration of one SQL Server connection attempt, made from checked settings.

#include <cstdint>

#include "core/sqlserver/sqlserver_settings.hpp"
#include "quorvane/client/tds_config.hpp"

namespace ondrel::sqlserver {

// Host, `port` (the one actually dialled may differ for a named instance, but this is what the
// server is told), instance, database when not empty, application name "Ondrel" and the sign-in.
// Encryption by mode: disable asks for TLS during login only, prefer for TLS when the server can,
// require for TLS always, each accepting any certificate (peers rely on this); verify-full and
// strict check the certificate against the host name and the system's roots plus the profile's CA
// file, and strict runs TDS 8.0. Results are awaited without a client-side command timeout (the
// engine bounds its own requests), and invalid UTF-16 in national text is shown with replacement
// characters rather than failing the query. The handshake keeps its 15-second bound.
quorvane::TdsConfig build_sqlserver_client_config(const SqlServerSettings& settings, std::uint16_t port);

}  // namespace ondrel::sqlserver
