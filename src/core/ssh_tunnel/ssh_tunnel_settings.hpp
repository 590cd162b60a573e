#pragma once
// The checked SSH settings of a connection: its SSH server and up to seven jump hosts, each with
// a trimmed host and user, a port and one sign-in method. Secrets live in wiped buffers.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/expected.hpp"
#include "contracts/error.hpp"
#include "core/profiles/saved_profile.hpp"
#include "platform/secret_bytes.hpp"

namespace ondrel::ssh_tunnel {

inline constexpr std::size_t kMaxJumpHosts = 7;

struct PasswordSignIn {
  platform::SecretBytes password;
};
struct AgentSignIn {};
struct KeySignIn {
  std::string private_key_path;  // trimmed and expanded with the home folder
  std::optional<platform::SecretBytes> passphrase;
};
using SshSignIn = std::variant<PasswordSignIn, AgentSignIn, KeySignIn>;

struct SshHop {
  std::string host;
  std::uint16_t port = 22;
  std::string username;
  SshSignIn sign_in;
};

struct SshTunnelSettings {
  SshHop server;               // the last SSH server, which reaches the database
  std::vector<SshHop> jump_hosts;  // in the order they are passed through
};

// Fails with connection_invalid_input "The connection settings are invalid." for more than seven
// jump hosts, a blank host or user, port 0, a key sign-in without a key path or an unknown
// method; with connection_ssh_authentication_failed when a password sign-in has no password.
Expected<SshTunnelSettings, AppError> ssh_settings_from_profile(const profiles::SshTunnelRequest& request);

}  // namespace ondrel::ssh_tunnel
