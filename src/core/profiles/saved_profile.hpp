#pragma once
// The saved connection as the backend holds it, secrets included. It is never serialised: the
// page receives the secret-free summary built by profile_summary_of, where presence flags stand in
// for the secrets.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "contracts/profile_records.hpp"

namespace ondrel::profiles {

// The sign-in method of a tunnel or jump host written without one.
inline std::string default_ssh_auth_method() { return "key"; }

struct SshJumpHostRequest {
  std::string host;
  std::uint16_t port = 22;
  std::string username;
  std::string authMethod;
  std::string privateKeyPath;
  std::optional<std::string> secret;
  bool secretStored = false;
};

struct SshTunnelRequest {
  std::string host;
  std::uint16_t port = 22;
  std::string username;
  std::string authMethod = default_ssh_auth_method();
  std::string privateKeyPath;
  std::optional<std::string> secret;
  bool secretStored = false;
  std::vector<SshJumpHostRequest> jumpHosts;
};

struct SqlServerConnectionOptions {
  std::string instance;
  std::string authentication;
};

struct ConnectionSecurityOptions {
  std::string caCertificatePath;
  std::string clientCertificatePath;
  std::string clientKeyPath;
  std::optional<std::string> clientCertificatePassword;
  std::string passwordSource;
  std::string passwordReference;
  bool clientCertificatePasswordStored = false;
};

// The connection settings of every network engine, as a save or import request carries them.
struct PostgresConnectionRequest {
  std::string host;
  std::optional<CloudAuthOptions> cloudAuth;
  std::string database;
  std::uint16_t port = 0;
  std::string username;
  std::optional<std::string> password;
  std::string sslMode;
  std::optional<SshTunnelRequest> sshTunnel;
  std::uint8_t connectTimeoutSeconds = 0;
  std::optional<SqlServerConnectionOptions> sqlserver;
  std::optional<ConnectionSecurityOptions> security;
};

struct SavedProfile {
  std::string id;
  std::string engine;
  std::string host;
  std::uint16_t port = 0;
  std::string database;
  std::string username;
  std::optional<std::string> password;
  std::string sslMode;
  std::uint8_t connectTimeoutSeconds = 0;
  std::optional<SshTunnelRequest> sshTunnel;
  std::optional<SqlServerConnectionOptions> sqlserver;
  std::optional<ConnectionSecurityOptions> security;
  std::optional<CloudAuthOptions> cloudAuth;
  bool autoConnect = false;
  bool locked = true;
};

// What a summary row carries beside the connection settings.
struct ProfilePlacementFacts {
  std::string customName;
  bool isSample = false;
  std::optional<std::string> appGroup;
};

SshJumpHostSummary jump_host_summary_of(const SshJumpHostRequest& hop);
SshTunnelSummary tunnel_summary_of(const SshTunnelRequest& tunnel);
ConnectionSecuritySummary security_summary_of(const ConnectionSecurityOptions& security);
SqlServerConnectionSummary sqlserver_summary_of(const SqlServerConnectionOptions& options);
// State "offline" and no message: the command fills both from the open connections.
ProfileSummary profile_summary_of(const SavedProfile& profile, const ProfilePlacementFacts& facts);

// Overwrites every secret of the record with zeros before it is dropped.
void wipe_secrets(SavedProfile& profile) noexcept;

}  // namespace ondrel::profiles
