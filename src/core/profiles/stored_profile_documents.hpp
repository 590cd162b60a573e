#pragma once
// The two JSON documents kept in a profile row: engine options (SQL Server options, cloud
// sign-in) and connection security (certificate files, password source, jump hosts with their
// secrets). Both are compact objects; a repeated key makes a document unreadable, and an
// unreadable document reads as absent, never as an error.

#include <optional>
#include <string>
#include <vector>

#include "core/profiles/saved_profile.hpp"

namespace ondrel::profiles {

struct StoredEngineOptions {
  std::optional<SqlServerConnectionOptions> sqlserver;
  std::optional<CloudAuthOptions> cloudAuth;
};

struct StoredConnectionSecurity {
  std::string caCertificatePath;
  std::string clientCertificatePath;
  std::string clientKeyPath;
  std::optional<std::string> clientCertificatePassword;
  std::string passwordSource;
  std::string passwordReference;
  std::vector<SshJumpHostRequest> jumpHosts;
};

std::optional<StoredEngineOptions> parse_stored_engine_options(std::string_view text);
// None when both parts are absent: the column is then NULL, never an empty object.
std::optional<std::string> stored_engine_options_text(const StoredEngineOptions& options);

std::optional<StoredConnectionSecurity> parse_stored_connection_security(std::string_view text);
// None when there is nothing to keep (a password reference alone is not kept).
std::optional<std::string> stored_connection_security_text(const StoredConnectionSecurity& security);

// Security options from the stored document: none unless a file path or the password source is
// set; the certificate password only when `include_secret`.
std::optional<ConnectionSecurityOptions> security_options_from_stored(const StoredConnectionSecurity& stored,
                                                                      bool include_secret);

}  // namespace ondrel::profiles
