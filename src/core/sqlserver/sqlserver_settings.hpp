#pragma once
// A SQL Server connection request checked and normalised before any network traffic: sign-in kind,
// host and named instance, database, encryption mode, CA file and limits.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/expected.hpp"
#include "contracts/error.hpp"
#include "core/connection_security/certificate_files.hpp"
#include "core/profiles/saved_profile.hpp"
#include "platform/secret_bytes.hpp"

namespace ondrel::sqlserver {

enum class SqlServerAuthentication : std::uint8_t {
  sql_login,    // a SQL Server login: user name and password
  windows,      // integrated sign-in of the account that runs the application
  entra_token,  // a Microsoft Entra access token, carried in the password field
};

// "disable" (TLS for the login only), "prefer", "require" (TLS without a certificate check),
// "verify-full" and "strict" (TDS 8.0: TLS before any TDS byte), both with a certificate check.
enum class SqlServerEncryption : std::uint8_t { disable, prefer, require, verify_full, strict };

struct SqlServerSettings {
  std::string host;                      // trimmed, without the instance part
  std::string database;                  // trimmed; may be empty
  std::string username;                  // trimmed for a SQL Server login; empty otherwise
  std::optional<std::string> instance;   // 1 to 16 characters of [A-Za-z0-9#$_]
  std::optional<platform::SecretBytes> password;  // as given, for a login or a token; never empty
  // Only for the verifying modes, and only when the profile names a CA file.
  std::optional<connection_security::CaCertificateFile> ca_certificate;
  std::chrono::seconds connect_timeout{15};  // 1 to 60 seconds
  std::uint16_t port = 1433;
  SqlServerAuthentication authentication = SqlServerAuthentication::sql_login;
  SqlServerEncryption encryption = SqlServerEncryption::require;
  bool ssh_tunnel = false;  // the request goes through an SSH tunnel
};

// Checks and normalises `request`. Every refusal is connection_invalid_input; the CA file reader's
// errors pass through unchanged. `database_required` refuses an empty database.
Expected<SqlServerSettings, AppError> check_sqlserver_settings(const profiles::PostgresConnectionRequest& request,
                                                               bool database_required);

// An Azure SQL Database, Synapse, Fabric or sovereign-cloud endpoint, judged by the host name's
// suffix alone (trailing dots dropped, ASCII case ignored); nothing is resolved.
bool is_azure_sql_host(std::string_view host);

// A named instance as the SQL Server Browser knows it: 1 to 16 ASCII letters, digits, '#', '$'
// or '_'.
bool is_valid_instance_name(std::string_view name);

}  // namespace ondrel::sqlserver
