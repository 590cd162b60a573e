#include "core/profiles/profile_secret_rules.hpp"

#include "base/utf8.hpp"

namespace ondrel::profiles {
namespace {

bool present(const std::optional<std::string>& secret) { return secret && !secret->empty(); }

std::string trimmed(std::string_view text) { return std::string(utf8::trim_white_space(text)); }

std::string_view authentication_of(const std::optional<SqlServerConnectionOptions>& options) {
  if (!options || options->authentication.empty()) return "sql-login";
  return options->authentication;
}

}  // namespace

StoredSshSecret ssh_secret_to_store(const std::optional<SshTunnelRequest>& requested, const StoredSshSecret& stored) {
  if (!requested) return {};
  const std::string& method = requested->authMethod;
  if (method == "agent") return {method, std::nullopt};
  if (present(requested->secret)) return {method, requested->secret};
  const std::string stored_method = stored.auth_method.value_or(default_ssh_auth_method());
  if (stored_method == method) return {method, stored.secret};
  return {method, std::nullopt};
}

std::optional<std::string> client_certificate_password_to_store(std::string_view new_certificate_path,
                                                                const std::optional<std::string>& requested_password,
                                                                std::string_view stored_certificate_path,
                                                                const std::optional<std::string>& stored_password) {
  if (new_certificate_path.empty()) return std::nullopt;
  if (present(requested_password)) return requested_password;
  if (stored_certificate_path == new_certificate_path) return stored_password;
  return std::nullopt;
}

std::vector<SshJumpHostRequest> jump_hosts_to_store(const std::vector<SshJumpHostRequest>& requested,
                                                    const std::vector<SshJumpHostRequest>& stored) {
  std::vector<SshJumpHostRequest> out;
  out.reserve(requested.size());
  for (std::size_t i = 0; i < requested.size(); ++i) {
    const auto& want = requested[i];
    SshJumpHostRequest hop{trimmed(want.host), want.port, trimmed(want.username), want.authMethod,
                           trimmed(want.privateKeyPath), std::nullopt, false};
    if (hop.authMethod != "agent") {
      if (present(want.secret)) {
        hop.secret = want.secret;
      } else if (i < stored.size()) {
        const auto& old = stored[i];
        if (old.host == hop.host && old.port == hop.port && old.username == hop.username &&
            old.authMethod == hop.authMethod && old.privateKeyPath == hop.privateKeyPath) {
          hop.secret = old.secret;
        }
      }
    }
    hop.secretStored = hop.secret.has_value();
    out.push_back(std::move(hop));
  }
  return out;
}

bool engine_options_clear_password(bool cloud_sign_in, bool password_given,
                                   const std::optional<SqlServerConnectionOptions>& stored,
                                   const std::optional<SqlServerConnectionOptions>& requested) {
  if (cloud_sign_in) return true;
  return !password_given && authentication_of(stored) != authentication_of(requested);
}

bool password_source_clears_password(std::string_view password_source) {
  return !utf8::trim_white_space(password_source).empty();
}

}  // namespace ondrel::profiles
