#include "core/ssh_tunnel/ssh_tunnel_settings.hpp"

#include "base/utf8.hpp"
#include "core/connection_security/certificate_files.hpp"

namespace ondrel::ssh_tunnel {
namespace {

platform::SecretBytes secret_bytes(const std::string& text) {
  return platform::SecretBytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

AppError invalid_settings() { return AppError::of(ErrorCode::connection_invalid_input); }

Expected<SshHop, AppError> checked_hop(const std::string& host, std::uint16_t port, const std::string& username,
                                       const std::string& method, const std::string& private_key_path,
                                       const std::optional<std::string>& secret, std::string_view label) {
  SshHop hop;
  hop.host = std::string(utf8::trim_white_space(host));
  hop.username = std::string(utf8::trim_white_space(username));
  hop.port = port;
  if (hop.host.empty() || hop.username.empty() || port == 0) return Unexpected(invalid_settings());
  const bool has_secret = secret.has_value() && !secret->empty();
  if (method == "password") {
    if (!has_secret) {
      return Unexpected(AppError(ErrorCode::connection_ssh_authentication_failed,
                                 "SSH tunnel to " + hop.host + ":" + std::to_string(port) +
                                     " failed: no SSH password is saved. Enter it in the " + std::string(label) + "."));
    }
    hop.sign_in = PasswordSignIn{secret_bytes(*secret)};
  } else if (method == "agent") {
    hop.sign_in = AgentSignIn{};
  } else if (method == "key") {
    const std::string_view path = utf8::trim_white_space(private_key_path);
    if (path.empty()) return Unexpected(invalid_settings());
    KeySignIn key{connection_security::expand_home_path(path), std::nullopt};
    if (has_secret) key.passphrase = secret_bytes(*secret);
    hop.sign_in = std::move(key);
  } else {
    return Unexpected(invalid_settings());
  }
  return hop;
}

}  // namespace

Expected<SshTunnelSettings, AppError> ssh_settings_from_profile(const profiles::SshTunnelRequest& request) {
  if (request.jumpHosts.size() > kMaxJumpHosts) return Unexpected(invalid_settings());
  SshTunnelSettings settings;
  auto server = checked_hop(request.host, request.port, request.username, request.authMethod, request.privateKeyPath,
                            request.secret, "SSH settings");
  if (!server) return Unexpected(std::move(server).error());
  settings.server = std::move(*server);
  for (const profiles::SshJumpHostRequest& jump : request.jumpHosts) {
    auto hop = checked_hop(jump.host, jump.port, jump.username, jump.authMethod, jump.privateKeyPath, jump.secret,
                           "jump host's settings");
    if (!hop) return Unexpected(std::move(hop).error());
    settings.jump_hosts.push_back(std::move(*hop));
  }
  return settings;
}

}  // namespace ondrel::ssh_tunnel
