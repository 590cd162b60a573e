#include "contracts/profile_records.hpp"

namespace ondrel {
namespace {

Json text_or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

template <class Record>
Json array_of(const std::vector<Record>& records) {
  Json array = Json::array();
  for (const auto& record : records) array.push_back(record.to_json());
  return array;
}

}  // namespace

std::string_view profile_connection_state_name(ProfileConnectionState state) noexcept {
  return state == ProfileConnectionState::connected ? "connected" : "offline";
}

std::string_view profile_connection_reason_name(ProfileConnectionReason reason) noexcept {
  switch (reason) {
    case ProfileConnectionReason::idle:
      return "idle";
    case ProfileConnectionReason::reconnected:
      return "reconnected";
    case ProfileConnectionReason::lost:
      return "lost";
  }
  return "idle";
}

Json SshJumpHostSummary::to_json() const {
  Json o = Json::object();
  o["host"] = host;
  o["port"] = port;
  o["username"] = username;
  o["authMethod"] = authMethod;
  o["privateKeyPath"] = privateKeyPath;
  o["secretStored"] = secretStored;
  return o;
}

Json SshTunnelSummary::to_json() const {
  Json o = Json::object();
  o["host"] = host;
  o["port"] = port;
  o["username"] = username;
  o["authMethod"] = authMethod;
  o["privateKeyPath"] = privateKeyPath;
  o["secretStored"] = secretStored;
  o["jumpHosts"] = array_of(jumpHosts);
  return o;
}

Json SqlServerConnectionSummary::to_json() const {
  Json o = Json::object();
  o["instance"] = instance;
  o["authentication"] = authentication;
  return o;
}

Json CloudAuthOptions::to_json() const {
  Json o = Json::object();
  o["provider"] = provider;
  o["profile"] = profile;
  o["region"] = region;
  o["source"] = source;
  o["account"] = account;
  o["tenant"] = tenant;
  o["keyFile"] = keyFile;
  return o;
}

Json ConnectionSecuritySummary::to_json() const {
  Json o = Json::object();
  o["caCertificatePath"] = caCertificatePath;
  o["clientCertificatePath"] = clientCertificatePath;
  o["clientKeyPath"] = clientKeyPath;
  o["clientCertificatePasswordStored"] = clientCertificatePasswordStored;
  o["passwordSource"] = passwordSource;
  o["passwordReference"] = passwordReference;
  return o;
}

Json ProfileSummary::to_json() const {
  Json o = Json::object();
  o["id"] = id;
  o["customName"] = customName;
  o["engine"] = engine;
  o["host"] = host;
  o["port"] = port;
  o["database"] = database;
  o["username"] = username;
  o["autoConnect"] = autoConnect;
  o["locked"] = locked;
  o["state"] = std::string(profile_connection_state_name(state));
  o["statusMessage"] = text_or_null(statusMessage);
  o["sslMode"] = sslMode;
  o["connectTimeoutSeconds"] = connectTimeoutSeconds;
  o["sshTunnel"] = sshTunnel ? sshTunnel->to_json() : Json(nullptr);
  o["passwordStored"] = passwordStored;
  o["isSample"] = isSample;
  o["appGroup"] = text_or_null(appGroup);
  if (sqlserver) o["sqlserver"] = sqlserver->to_json();
  if (security) o["security"] = security->to_json();
  if (cloudAuth) o["cloudAuth"] = cloudAuth->to_json();
  return o;
}

Json ProfileConnectionStatus::to_json() const {
  Json o = Json::object();
  o["profileId"] = profileId;
  o["state"] = std::string(profile_connection_state_name(state));
  o["message"] = text_or_null(message);
  return o;
}

Json ProfileConnectionChange::to_json() const {
  Json o = Json::object();
  o["status"] = status.to_json();
  o["reason"] = std::string(profile_connection_reason_name(reason));
  return o;
}

Json EnvironmentSummary::to_json() const {
  Json o = Json::object();
  o["id"] = id;
  o["name"] = name;
  o["classification"] = classification;
  o["connections"] = array_of(connections);
  return o;
}

Json WorkspaceSummary::to_json() const {
  Json o = Json::object();
  o["id"] = id;
  o["name"] = name;
  o["color"] = color;
  o["environments"] = array_of(environments);
  return o;
}

Json WorkspaceTree::to_json() const {
  Json o = Json::object();
  o["workspaces"] = array_of(workspaces);
  return o;
}

Json SchemaTableName::to_json() const {
  Json o = Json::object();
  o["schemaName"] = schemaName;
  o["name"] = name;
  return o;
}

}  // namespace ondrel
