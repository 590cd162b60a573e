#include "core/sqlserver/sqlserver_connect_error.hpp"

#include <string>

#include "base/ascii.hpp"
#include "base/utf8.hpp"

namespace ondrel::sqlserver {
namespace {

using quorvane::IoKind;
using quorvane::TdsErrorKind;

AppError rejected_with(std::string_view detail) {
  return AppError::with_detail(AppError::of(ErrorCode::connection_server_rejected), detail);
}

bool names_certificate_problem(std::string_view text) {
  const std::string lower = ascii::to_lower(text);
  return lower.find("certificate") != std::string::npos || lower.find("not trusted") != std::string::npos ||
         lower.find("principal name is incorrect") != std::string::npos;
}

// The part of an OpenSSL-style "certificate verify failed (reason)" text that says why.
std::string certificate_reason(std::string_view text) {
  if (text.find("certificate verify failed") == std::string_view::npos) return std::string(text);
  const auto open = text.find('(');
  if (open != std::string_view::npos) {
    const auto close = text.find(')', open + 1);
    if (close != std::string_view::npos) return std::string(text.substr(open + 1, close - open - 1));
  }
  return "it is not trusted";
}

}  // namespace

AppError tls_certificate_error(std::string_view label, std::string_view reason) {
  std::string_view text = utf8::trim_white_space(reason);
  while (!text.empty() && text.back() == '.') text.remove_suffix(1);
  const std::string why = text.empty() ? std::string("it is not trusted") : std::string(text);
  return AppError(ErrorCode::connection_server_rejected,
                  "Ondrel could not verify the TLS certificate " + std::string(label) + " presented: " + why +
                      ". No connection was opened. Install a certificate this computer trusts, or retry without "
                      "certificate verification.");
}

AppError sqlserver_connect_error(const quorvane::TdsError& error) {
  switch (error.kind) {
    case TdsErrorKind::Io:
      if (error.io_kind == IoKind::ConnectionRefused) return AppError::of(ErrorCode::connection_refused);
      if (error.io_kind == IoKind::TimedOut) return AppError::of(ErrorCode::connection_timeout);
      return AppError::of(ErrorCode::connection_unavailable);
    case TdsErrorKind::Server:
      switch (error.server.code) {
        case 916: return AppError::of(ErrorCode::connection_authorization_failed);
        case 4060: return AppError::of(ErrorCode::connection_database_not_found);
        case 18456: return AppError::of(ErrorCode::connection_authentication_failed);
        default: return rejected_with(error.server.message);
      }
    case TdsErrorKind::Tls:
      if (names_certificate_problem(error.message)) {
        return tls_certificate_error("SQL Server", certificate_reason(error.message));
      }
      return rejected_with(error.message);
    case TdsErrorKind::Routing:
      return rejected_with("The server redirected this connection to " + error.host + ":" + std::to_string(error.port) +
                           ". Connect to that address instead.");
    default:
      return AppError::of(ErrorCode::connection_unavailable);
  }
}

AppError sqlserver_sign_in_error(bool windows_sign_in, const quorvane::TdsError& error) {
  if (windows_sign_in) {
    if (error.kind == TdsErrorKind::Server && (error.server.code == 18452 || error.server.code == 18456)) {
      return AppError(ErrorCode::connection_authentication_failed,
                      "SQL Server refused your Windows account. Ask an administrator to add it as a login, or sign "
                      "in with a SQL Server login.");
    }
    if (error.kind == TdsErrorKind::Sspi) {
      return AppError::with_detail(
          AppError(ErrorCode::connection_authentication_failed,
                   "Windows could not sign in to this server with your account. The server or your network may not "
                   "allow NTLM sign-in. Ask an administrator, or sign in with a SQL Server login."),
          error.message);
    }
  }
  return sqlserver_connect_error(error);
}

}  // namespace ondrel::sqlserver
