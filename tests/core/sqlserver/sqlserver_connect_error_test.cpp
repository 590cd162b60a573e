// The texts a failed SQL Server connect shows.
#include <gtest/gtest.h>

#include <string>

#include "core/sqlserver/sqlserver_connect_error.hpp"

namespace ondrel::sqlserver {
namespace {

using quorvane::IoKind;
using quorvane::TdsError;

TdsError server_error(std::uint32_t code, std::string message) {
  quorvane::TokenError t;
  t.code = code;
  t.message = std::move(message);
  t.class_ = 14;
  t.server = "S1";
  return TdsError::from_server(std::move(t));
}

const std::string kCertificateEnding =
    ". No connection was opened. Install a certificate this computer trusts, or retry without certificate verification.";

TEST(SqlServerConnectError, EachKindOfFailure) {
  struct Case {
    const char* name;
    TdsError error;
    ErrorCode code;
    std::string message;
  };
  const Case cases[] = {
      {"refused", TdsError::io(IoKind::ConnectionRefused, "Connection refused"), ErrorCode::connection_refused,
       "No database server accepted the connection at this host and port."},
      {"timed out", TdsError::io(IoKind::TimedOut, "the connection handshake ..."), ErrorCode::connection_timeout,
       "The connection attempt timed out."},
      {"reset", TdsError::io(IoKind::BrokenPipe, "Connection reset by peer"), ErrorCode::connection_unavailable,
       "Ondrel could not connect to the server."},
      {"916", server_error(916, "no access"), ErrorCode::connection_authorization_failed,
       "The server does not allow this user to connect to the selected database."},
      {"4060", server_error(4060, "Cannot open database"), ErrorCode::connection_database_not_found,
       "The selected database does not exist."},
      {"18456", server_error(18456, "Login failed for user 'sa'."), ErrorCode::connection_authentication_failed,
       "The server rejected the username or password."},
      {"18488", server_error(18488, "Login failed for user 'sa'. Reason: The password of the account must be changed."),
       ErrorCode::connection_server_rejected,
       "The server rejected the connection. Login failed for user 'sa'. Reason: The password of the account must be changed."},
      {"18452 with a SQL login", server_error(18452, "login is from an untrusted domain"), ErrorCode::connection_server_rejected,
       "The server rejected the connection. Login is from an untrusted domain."},
      {"certificate with reason", TdsError::tls("invalid peer certificate: certificate verify failed (unable to get local issuer certificate)."),
       ErrorCode::connection_server_rejected,
       "Ondrel could not verify the TLS certificate SQL Server presented: unable to get local issuer certificate" + kCertificateEnding},
      {"certificate without brackets", TdsError::tls("certificate verify failed"), ErrorCode::connection_server_rejected,
       "Ondrel could not verify the TLS certificate SQL Server presented: it is not trusted" + kCertificateEnding},
      {"not trusted in capitals", TdsError::tls("The chain is NOT TRUSTED..."), ErrorCode::connection_server_rejected,
       "Ondrel could not verify the TLS certificate SQL Server presented: The chain is NOT TRUSTED" + kCertificateEnding},
      {"other TLS failure", TdsError::tls("unsupported protocol version"), ErrorCode::connection_server_rejected,
       "The server rejected the connection. Unsupported protocol version."},
      {"routing", TdsError::routing("srv2", 1433), ErrorCode::connection_server_rejected,
       "The server rejected the connection. The server redirected this connection to srv2:1433. Connect to that "
       "address instead."},
      {"protocol", TdsError::protocol("Never got DONE token."), ErrorCode::connection_unavailable,
       "Ondrel could not connect to the server."},
      {"sspi with a SQL login", TdsError::sspi("no credentials"), ErrorCode::connection_unavailable,
       "Ondrel could not connect to the server."},
  };
  for (const auto& c : cases) {
    const AppError e = sqlserver_sign_in_error(false, c.error);
    EXPECT_EQ(e.code(), c.code) << c.name;
    EXPECT_EQ(e.message(), c.message) << c.name;
  }
}

TEST(SqlServerConnectError, WindowsSignInWording) {
  const std::string refused =
      "SQL Server refused your Windows account. Ask an administrator to add it as a login, or sign in with a SQL "
      "Server login.";
  for (std::uint32_t code : {18452u, 18456u}) {
    const AppError e = sqlserver_sign_in_error(true, server_error(code, "Login failed."));
    EXPECT_EQ(e.code(), ErrorCode::connection_authentication_failed);
    EXPECT_EQ(e.message(), refused);
  }
  const AppError sspi = sqlserver_sign_in_error(true, TdsError::sspi("no Kerberos credentials available"));
  EXPECT_EQ(sspi.code(), ErrorCode::connection_authentication_failed);
  EXPECT_EQ(sspi.message(),
            "Windows could not sign in to this server with your account. The server or your network may not allow NTLM "
            "sign-in. Ask an administrator, or sign in with a SQL Server login. No Kerberos credentials available.");
  EXPECT_EQ(sqlserver_sign_in_error(true, server_error(4060, "x")).code(), ErrorCode::connection_database_not_found);
}

TEST(SqlServerConnectError, CertificateReasonCleanUp) {
  EXPECT_EQ(tls_certificate_error("SQL Server", "  expired...  ").message(),
            "Ondrel could not verify the TLS certificate SQL Server presented: expired" + kCertificateEnding);
  EXPECT_EQ(tls_certificate_error("SQL Server", " . ").message(),
            "Ondrel could not verify the TLS certificate SQL Server presented: it is not trusted" + kCertificateEnding);
}

}  // namespace
}  // namespace ondrel::sqlserver
