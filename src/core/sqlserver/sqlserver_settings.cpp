#include "core/sqlserver/sqlserver_settings.hpp"

#include <array>

#include "base/ascii.hpp"
#include "base/status_macros.hpp"
#include "base/utf8.hpp"

namespace ondrel::sqlserver {
namespace {

AppError invalid() { return AppError::of(ErrorCode::connection_invalid_input); }

AppError refusal(ConstantText text) { return AppError(ErrorCode::connection_invalid_input, text); }

std::string trimmed(std::string_view text) { return std::string(utf8::trim_white_space(text)); }

Expected<SqlServerAuthentication, AppError> authentication_of(const profiles::PostgresConnectionRequest& request) {
  if (!request.sqlserver || request.sqlserver->authentication.empty()) return SqlServerAuthentication::sql_login;
  const std::string& word = request.sqlserver->authentication;
  if (word == "sql-login") return SqlServerAuthentication::sql_login;
  if (word == "windows") return SqlServerAuthentication::windows;
  if (word == "entra-token") return SqlServerAuthentication::entra_token;
  return Unexpected(invalid());
}

Expected<SqlServerEncryption, AppError> encryption_of(std::string_view mode) {
  if (mode == "disable") return SqlServerEncryption::disable;
  if (mode == "prefer") return SqlServerEncryption::prefer;
  if (mode == "require") return SqlServerEncryption::require;
  if (mode == "verify-full") return SqlServerEncryption::verify_full;
  if (mode == "strict") return SqlServerEncryption::strict;
  return Unexpected(invalid());
}

}  // namespace

bool is_valid_instance_name(std::string_view name) {
  if (name.empty() || name.size() > 16) return false;
  for (const char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '#' ||
                    c == '$' || c == '_';
    if (!ok) return false;
  }
  return true;
}

bool is_azure_sql_host(std::string_view host) {
  static constexpr std::array<std::string_view, 6> kSuffixes = {
      ".database.windows.net",        ".sql.azuresynapse.net",          ".database.chinacloudapi.cn",
      ".database.usgovcloudapi.net",  ".database.fabric.microsoft.com", ".datawarehouse.fabric.microsoft.com",
  };
  while (!host.empty() && host.back() == '.') host.remove_suffix(1);
  const std::string lower = ascii::to_lower(host);
  for (const std::string_view suffix : kSuffixes) {
    if (std::string_view(lower).ends_with(suffix)) return true;
  }
  return false;
}

Expected<SqlServerSettings, AppError> check_sqlserver_settings(const profiles::PostgresConnectionRequest& request,
                                                               bool database_required) {
  SqlServerSettings settings;
  ONDREL_ASSIGN_OR_RETURN(settings.authentication, authentication_of(request));
  const bool sql_login = settings.authentication == SqlServerAuthentication::sql_login;
  const bool entra = settings.authentication == SqlServerAuthentication::entra_token;

  // A named instance comes either after a backslash in the host or from the option, never both.
  const std::string host_text = trimmed(request.host);
  const std::string option_instance = request.sqlserver ? trimmed(request.sqlserver->instance) : std::string();
  std::optional<std::string> instance;
  if (const auto slash = host_text.find('\\'); slash != std::string::npos) {
    if (!option_instance.empty()) return Unexpected(invalid());
    settings.host = trimmed(std::string_view(host_text).substr(0, slash));
    instance = trimmed(std::string_view(host_text).substr(slash + 1));
  } else {
    settings.host = host_text;
    if (!option_instance.empty()) instance = option_instance;
  }
  if (instance && !is_valid_instance_name(*instance)) return Unexpected(invalid());
  if (instance && request.sshTunnel) {
    return Unexpected(refusal(
        "Through an SSH tunnel Ondrel cannot ask the SQL Server Browser for a named instance's port. Clear Instance "
        "and enter the instance's TCP port."));
  }
  settings.instance = std::move(instance);
  settings.database = trimmed(request.database);
  const std::string username = trimmed(request.username);

  if (entra && (!request.password || request.password->empty())) {
    return Unexpected(refusal("Paste a Microsoft Entra access token for https://database.windows.net/ to sign in."));
  }
  const bool fields_ok = !settings.host.empty() && (!sql_login || !username.empty()) && request.port != 0 &&
                         request.connectTimeoutSeconds >= 1 && request.connectTimeoutSeconds <= 60 &&
                         (!database_required || !settings.database.empty()) &&
                         utf8::count_scalars(settings.database) <= 128;
  if (!fields_ok) return Unexpected(invalid());

  ONDREL_ASSIGN_OR_RETURN(settings.encryption, encryption_of(request.sslMode));
  const bool verifying =
      settings.encryption == SqlServerEncryption::verify_full || settings.encryption == SqlServerEncryption::strict;
  if (entra && !verifying) {
    return Unexpected(refusal("An Entra access token is sent only over verified TLS. Choose Verify or Strict."));
  }
  const bool azure = is_azure_sql_host(settings.host);
  if (azure && settings.encryption == SqlServerEncryption::disable) {
    return Unexpected(
        refusal("Azure SQL accepts encrypted connections only. Choose Prefer, Require, Verify or Strict."));
  }
  if (azure && settings.authentication == SqlServerAuthentication::windows) {
    return Unexpected(refusal(
        "Azure SQL does not accept Windows authentication. Sign in with a SQL Server login or a Microsoft Entra "
        "access token."));
  }
  if (request.security) {
    if (!trimmed(request.security->clientCertificatePath).empty()) {
      return Unexpected(
          refusal("SQL Server connections don't use a client certificate. Remove it from the TLS settings."));
    }
    const std::string ca_path = trimmed(request.security->caCertificatePath);
    if (verifying && !ca_path.empty()) {
      ONDREL_ASSIGN_OR_RETURN(auto ca, connection_security::read_ca_certificate_file(ca_path));
      settings.ca_certificate = std::move(ca);
    }
  }
  settings.ssh_tunnel = request.sshTunnel.has_value();

  if ((sql_login || entra) && request.password && !request.password->empty()) {
    const std::string& secret = *request.password;
    settings.password.emplace(reinterpret_cast<const std::uint8_t*>(secret.data()), secret.size());
  }
  if (sql_login) settings.username = username;
  settings.connect_timeout = std::chrono::seconds(request.connectTimeoutSeconds);
  settings.port = request.port;
  return settings;
}

}  // namespace ondrel::sqlserver
