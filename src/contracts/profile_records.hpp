#pragma once
// The records in which saved connections, the workspace tree and live connection states reach the
// page. They are only written. Keys keep a fixed order; "null when absent" keys are always written,
// "omitted when absent" keys are left out. No record carries a secret: only flags saying that one
// is stored.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "contracts/json.hpp"

namespace ondrel {

enum class ProfileConnectionState : std::uint8_t { connected, offline };
enum class ProfileConnectionReason : std::uint8_t { idle, reconnected, lost };

std::string_view profile_connection_state_name(ProfileConnectionState state) noexcept;
std::string_view profile_connection_reason_name(ProfileConnectionReason reason) noexcept;

struct SshJumpHostSummary {
  std::string host;
  std::uint16_t port = 22;
  std::string username;
  std::string authMethod;
  std::string privateKeyPath;
  bool secretStored = false;

  Json to_json() const;
};

struct SshTunnelSummary {
  std::string host;
  std::uint16_t port = 22;
  std::string username;
  std::string authMethod;
  std::string privateKeyPath;
  bool secretStored = false;
  std::vector<SshJumpHostSummary> jumpHosts;

  Json to_json() const;
};

struct SqlServerConnectionSummary {
  std::string instance;
  std::string authentication;

  Json to_json() const;
};

// Cloud sign-in options as the page sees them; they hold no secret.
struct CloudAuthOptions {
  std::string provider;
  std::string profile;
  std::string region;
  std::string source;
  std::string account;
  std::string tenant;
  std::string keyFile;

  Json to_json() const;
};

// TLS files and the secret source; the client certificate's password is only a stored flag.
struct ConnectionSecuritySummary {
  std::string caCertificatePath;
  std::string clientCertificatePath;
  std::string clientKeyPath;
  bool clientCertificatePasswordStored = false;
  std::string passwordSource;
  std::string passwordReference;

  Json to_json() const;
};

struct ProfileSummary {
  std::string id;
  std::string customName;
  std::string engine;
  std::string host;
  std::uint16_t port = 0;
  std::string database;
  std::string username;
  bool autoConnect = false;
  bool locked = false;
  ProfileConnectionState state = ProfileConnectionState::offline;
  std::optional<std::string> statusMessage;            // null when absent
  std::string sslMode;
  std::uint8_t connectTimeoutSeconds = 0;
  std::optional<SshTunnelSummary> sshTunnel;            // null when absent
  bool passwordStored = false;
  bool isSample = false;
  std::optional<std::string> appGroup;                  // null when absent
  std::optional<SqlServerConnectionSummary> sqlserver;  // omitted when absent
  std::optional<ConnectionSecuritySummary> security;    // omitted when absent
  std::optional<CloudAuthOptions> cloudAuth;            // omitted when absent

  Json to_json() const;
};

struct ProfileConnectionStatus {
  std::string profileId;
  ProfileConnectionState state = ProfileConnectionState::offline;
  std::optional<std::string> message;  // null when absent

  static ProfileConnectionStatus connected(std::string profile_id) {
    return {std::move(profile_id), ProfileConnectionState::connected, std::nullopt};
  }
  static ProfileConnectionStatus offline(std::string profile_id, std::string message) {
    return {std::move(profile_id), ProfileConnectionState::offline, std::move(message)};
  }
  // The answer of the user's disconnect: offline with "Disconnected".
  static ProfileConnectionStatus disconnected(std::string profile_id) {
    return offline(std::move(profile_id), "Disconnected");
  }

  Json to_json() const;
  friend bool operator==(const ProfileConnectionStatus&, const ProfileConnectionStatus&) = default;
};

struct ProfileConnectionChange {
  ProfileConnectionStatus status;
  ProfileConnectionReason reason = ProfileConnectionReason::idle;

  Json to_json() const;
  friend bool operator==(const ProfileConnectionChange&, const ProfileConnectionChange&) = default;
};

struct EnvironmentSummary {
  std::string id;
  std::string name;
  std::string classification;
  std::vector<ProfileSummary> connections;

  Json to_json() const;
};

struct WorkspaceSummary {
  std::string id;
  std::string name;
  std::string color;
  std::vector<EnvironmentSummary> environments;

  Json to_json() const;
};

struct WorkspaceTree {
  std::vector<WorkspaceSummary> workspaces;

  Json to_json() const;
};

// One table of a schema diagram while its tables are being read.
struct SchemaTableName {
  std::string schemaName;
  std::string name;

  Json to_json() const;
};

}  // namespace ondrel
