#pragma once
// How a failed SQL Server connect reads for the user: one fixed text per kind of failure, with the
// client's own text only as a detail where it helps.

#include <string_view>

#include "contracts/error.hpp"
#include "quorvane/tds/error.hpp"

namespace ondrel::sqlserver {

// I/O refused, timed out or other; server errors 916, 4060 and 18456 and the rest; certificate
// refusals (tls_certificate_error), other TLS failures and redirections with their detail;
// everything else "Ondrel could not connect to the server.".
AppError sqlserver_connect_error(const quorvane::TdsError& error);

// With Windows sign-in, a refused account (18452, 18456) and an integrated sign-in failure get
// their own texts; everything else is sqlserver_connect_error.
AppError sqlserver_sign_in_error(bool windows_sign_in, const quorvane::TdsError& error);

// "Ondrel could not verify the TLS certificate <label> presented: <reason>. No connection was
// opened. ..." (connection_server_rejected); the reason trimmed and without trailing full stops.
AppError tls_certificate_error(std::string_view label, std::string_view reason);

}  // namespace ondrel::sqlserver
