#include "commands/connections/profile_store_access.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "contracts/engine_capabilities.hpp"
#include "base/utf8.hpp"
#include "core/profiles/profile_loading.hpp"

namespace ondrel::commands {
namespace {

using profiles::SavedProfile;
using profiles::SshJumpHostRequest;
using profiles::SshTunnelRequest;

// Wipes the loaded profile's secrets when the caller is done with it.
struct WipedProfile {
  SavedProfile profile;
  ~WipedProfile() { profiles::wipe_secrets(profile); }
};

AppError unsupported_engine() { return AppError::of(ErrorCode::sql_unsupported_engine); }

bool missing(const std::optional<std::string>& secret) { return !secret || secret->empty(); }

bool same_trimmed(std::string_view a, std::string_view b) {
  return utf8::trim_white_space(a) == utf8::trim_white_space(b);
}

template <class Endpoint>
bool same_endpoint(const Endpoint& requested, const Endpoint& stored) {
  return same_trimmed(requested.host, stored.host) && requested.port == stored.port &&
         same_trimmed(requested.username, stored.username) && requested.privateKeyPath == stored.privateKeyPath &&
         requested.authMethod == stored.authMethod;
}

template <class Endpoint>
void carry_endpoint_secret(Endpoint& requested, const Endpoint& stored) {
  if (missing(requested.secret) && stored.secret && same_endpoint(requested, stored)) requested.secret = stored.secret;
}

bool ssh_needs_carry_over(const std::optional<SshTunnelRequest>& tunnel) {
  if (!tunnel) return false;
  return missing(tunnel->secret) || std::any_of(tunnel->jumpHosts.begin(), tunnel->jumpHosts.end(),
                                                [](const SshJumpHostRequest& hop) { return missing(hop.secret); });
}

bool security_needs_carry_over(const std::optional<profiles::ConnectionSecurityOptions>& security) {
  return security && !utf8::trim_white_space(security->clientCertificatePath).empty() &&
         missing(security->clientCertificatePassword);
}

}  // namespace

Expected<profiles::SavedProfile, AppError> load_profile_from_ready_store(const store::ProfileStoreState& state,
                                                                         const std::string& profile_id) {
  return state.with_store([&](store::ProfileStore& store) { return profiles::load_profile(store, profile_id); });
}

Expected<void, AppError> load_profile_for_engine_feature(const store::ProfileStoreState& state,
                                                         const std::string& profile_id) {
  auto loaded = load_profile_from_ready_store(state, profile_id);
  if (!loaded) return Unexpected(std::move(loaded).error());
  const WipedProfile held{std::move(*loaded)};
  if (!engine_supports(held.profile.engine, EngineFeature::catalogInspection)) return Unexpected(unsupported_engine());
  return {};
}

Expected<profiles::SavedProfile, AppError> load_postgres_profile(const store::ProfileStoreState& state,
                                                                 const std::string& profile_id) {
  auto loaded = load_profile_from_ready_store(state, profile_id);
  if (!loaded) return loaded;
  if (loaded->engine != "postgresql") {
    profiles::wipe_secrets(*loaded);
    return Unexpected(unsupported_engine());
  }
  return loaded;
}

Expected<void, AppError> carry_over_secrets(const std::optional<std::string>& profile_id,
                                            profiles::PostgresConnectionRequest& request,
                                            const store::ProfileStoreState& state) {
  if (!profile_id || profile_id->empty()) return {};
  if (!ssh_needs_carry_over(request.sshTunnel) && !security_needs_carry_over(request.security)) return {};

  auto loaded = load_profile_from_ready_store(state, *profile_id);
  if (!loaded) return Unexpected(std::move(loaded).error());
  const WipedProfile stored{std::move(*loaded)};

  if (request.sshTunnel && stored.profile.sshTunnel) {
    auto& tunnel = *request.sshTunnel;
    const auto& old_tunnel = *stored.profile.sshTunnel;
    carry_endpoint_secret(tunnel, old_tunnel);
    const std::size_t common = std::min(tunnel.jumpHosts.size(), old_tunnel.jumpHosts.size());
    for (std::size_t i = 0; i < common; ++i) carry_endpoint_secret(tunnel.jumpHosts[i], old_tunnel.jumpHosts[i]);
  }
  if (request.security && stored.profile.security) {
    auto& security = *request.security;
    const auto& old_security = *stored.profile.security;
    if (missing(security.clientCertificatePassword) && old_security.clientCertificatePassword &&
        same_trimmed(security.clientCertificatePath, old_security.clientCertificatePath)) {
      security.clientCertificatePassword = old_security.clientCertificatePassword;
    }
  }
  return {};
}

}  // namespace ondrel::commands
