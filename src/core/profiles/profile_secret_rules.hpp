#pragma once
// Which stored secret an edit keeps, carries over or clears. The page never receives stored
// secrets, so an edit that leaves a secret empty asks to keep the stored one, but only while what
// the secret belongs to is unchanged: the SSH method, the jump host at the same position, the
// client certificate file. These functions decide; the store writers apply their answers.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/profiles/saved_profile.hpp"

namespace ondrel::profiles {

// The SSH tunnel's method and secret after a save (the two columns ssh_auth_method, ssh_secret).
struct StoredSshSecret {
  std::optional<std::string> auth_method;
  std::optional<std::string> secret;
  friend bool operator==(const StoredSshSecret&, const StoredSshSecret&) = default;
};

// No tunnel clears both. "agent" never keeps a secret. A non-empty requested secret replaces the
// stored one; otherwise the stored secret stays only while the method is unchanged (no stored
// method counts as "key").
StoredSshSecret ssh_secret_to_store(const std::optional<SshTunnelRequest>& requested, const StoredSshSecret& stored);

// The client certificate password kept for the new (already trimmed) certificate path: none without
// a path; a non-empty requested password; else the stored one when the stored path is the same
// byte for byte; else none.
std::optional<std::string> client_certificate_password_to_store(std::string_view new_certificate_path,
                                                                const std::optional<std::string>& requested_password,
                                                                std::string_view stored_certificate_path,
                                                                const std::optional<std::string>& stored_password);

// Jump hosts as they will be stored: texts trimmed, and each secret either the requested one or the
// stored one at the same position when that hop is unchanged. "agent" hops keep no secret.
std::vector<SshJumpHostRequest> jump_hosts_to_store(const std::vector<SshJumpHostRequest>& requested,
                                                    const std::vector<SshJumpHostRequest>& stored);

// Whether saving the engine options clears the stored database password: always with cloud
// sign-in; otherwise when no password is written and the SQL Server authentication changed (an
// absent or empty authentication counts as "sql-login").
bool engine_options_clear_password(bool cloud_sign_in, bool password_given,
                                   const std::optional<SqlServerConnectionOptions>& stored,
                                   const std::optional<SqlServerConnectionOptions>& requested);

// A password supplied by an external source is never stored as well.
bool password_source_clears_password(std::string_view password_source);

}  // namespace ondrel::profiles
