#include "core/profiles/saved_profile.hpp"

#include "platform/secret_bytes.hpp"

#include <algorithm>

namespace ondrel::profiles {
namespace {

void wipe(std::optional<std::string>& secret) noexcept {
  if (!secret) return;
  platform::wipe_string(*secret);
  secret.reset();
}

bool stored(const std::optional<std::string>& secret, bool flag) { return flag || (secret && !secret->empty()); }

}  // namespace

SshJumpHostSummary jump_host_summary_of(const SshJumpHostRequest& hop) {
  return SshJumpHostSummary{hop.host, hop.port, hop.username, hop.authMethod, hop.privateKeyPath,
                            stored(hop.secret, hop.secretStored)};
}

SshTunnelSummary tunnel_summary_of(const SshTunnelRequest& tunnel) {
  SshTunnelSummary out{tunnel.host, tunnel.port, tunnel.username, tunnel.authMethod, tunnel.privateKeyPath,
                       stored(tunnel.secret, tunnel.secretStored), {}};
  for (const auto& hop : tunnel.jumpHosts) out.jumpHosts.push_back(jump_host_summary_of(hop));
  return out;
}

ConnectionSecuritySummary security_summary_of(const ConnectionSecurityOptions& security) {
  return ConnectionSecuritySummary{security.caCertificatePath,
                                   security.clientCertificatePath,
                                   security.clientKeyPath,
                                   stored(security.clientCertificatePassword, security.clientCertificatePasswordStored),
                                   security.passwordSource,
                                   security.passwordReference};
}

SqlServerConnectionSummary sqlserver_summary_of(const SqlServerConnectionOptions& options) {
  return SqlServerConnectionSummary{options.instance, options.authentication};
}

ProfileSummary profile_summary_of(const SavedProfile& profile, const ProfilePlacementFacts& facts) {
  ProfileSummary summary;
  summary.id = profile.id;
  summary.customName = facts.customName;
  summary.engine = profile.engine;
  summary.host = profile.host;
  summary.port = profile.port;
  summary.database = profile.database;
  summary.username = profile.username;
  summary.autoConnect = profile.autoConnect;
  summary.locked = profile.locked;
  summary.state = ProfileConnectionState::offline;
  summary.sslMode = profile.sslMode;
  summary.connectTimeoutSeconds = profile.connectTimeoutSeconds;
  if (profile.sshTunnel) summary.sshTunnel = tunnel_summary_of(*profile.sshTunnel);
  summary.passwordStored = profile.password.has_value();
  summary.isSample = facts.isSample;
  summary.appGroup = facts.appGroup;
  if (profile.sqlserver) summary.sqlserver = sqlserver_summary_of(*profile.sqlserver);
  if (profile.security) summary.security = security_summary_of(*profile.security);
  summary.cloudAuth = profile.cloudAuth;
  return summary;
}

void wipe_secrets(SavedProfile& profile) noexcept {
  wipe(profile.password);
  if (profile.sshTunnel) {
    wipe(profile.sshTunnel->secret);
    for (auto& hop : profile.sshTunnel->jumpHosts) wipe(hop.secret);
  }
  if (profile.security) wipe(profile.security->clientCertificatePassword);
}

}  // namespace ondrel::profiles
