#include "core/profiles/stored_profile_documents.hpp"

#include "contracts/json.hpp"
#include "base/utf8.hpp"

namespace ondrel::profiles {
namespace {

// A member that is missing or null reads as none; a present member of another type is a fault.
struct Field {
  const Json* value = nullptr;
  bool fault = false;
};

Field field(const Json& object, std::string_view key) {
  const Json* value = json::member(object, key);
  if (value == nullptr || value->is_null()) return {};
  return {value, false};
}

bool read_text(const Json& object, std::string_view key, std::string& out, bool required = false) {
  const Json* value = json::member(object, key);
  if (value == nullptr || value->is_null()) return !required;
  if (!value->is_string()) return false;
  out = value->get<std::string>();
  return true;
}

bool read_optional_text(const Json& object, std::string_view key, std::optional<std::string>& out) {
  const Json* value = json::member(object, key);
  if (value == nullptr || value->is_null()) return true;
  if (!value->is_string()) return false;
  out = value->get<std::string>();
  return true;
}

bool blank(std::string_view text) { return utf8::trim_white_space(text).empty(); }

void put_if_not_empty(Json& object, const char* key, const std::string& value) {
  if (!value.empty()) object[key] = value;
}

}  // namespace

std::optional<StoredEngineOptions> parse_stored_engine_options(std::string_view text) {
  auto parsed = json::parse_unique_keys(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  StoredEngineOptions out;
  if (auto sql = field(*parsed, "sqlserver"); sql.value) {
    if (!sql.value->is_object()) return std::nullopt;
    SqlServerConnectionOptions options;
    if (!read_text(*sql.value, "instance", options.instance, true) ||
        !read_text(*sql.value, "authentication", options.authentication, true)) {
      return std::nullopt;
    }
    out.sqlserver = std::move(options);
  }
  if (auto cloud = field(*parsed, "cloudAuth"); cloud.value) {
    if (!cloud.value->is_object()) return std::nullopt;
    CloudAuthOptions options;
    const Json& c = *cloud.value;
    if (!read_text(c, "provider", options.provider, true) || !read_text(c, "profile", options.profile) ||
        !read_text(c, "region", options.region) || !read_text(c, "source", options.source) ||
        !read_text(c, "account", options.account) || !read_text(c, "tenant", options.tenant) ||
        !read_text(c, "keyFile", options.keyFile)) {
      return std::nullopt;
    }
    out.cloudAuth = std::move(options);
  }
  return out;
}

std::optional<std::string> stored_engine_options_text(const StoredEngineOptions& options) {
  if (!options.sqlserver && !options.cloudAuth) return std::nullopt;
  Json out = Json::object();
  if (options.sqlserver) {
    Json sql = Json::object();
    sql["instance"] = options.sqlserver->instance;
    sql["authentication"] = options.sqlserver->authentication;
    out["sqlserver"] = std::move(sql);
  }
  if (options.cloudAuth) out["cloudAuth"] = options.cloudAuth->to_json();
  return json::to_compact_text_lossy(out);
}

std::optional<StoredConnectionSecurity> parse_stored_connection_security(std::string_view text) {
  auto parsed = json::parse_unique_keys(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Json& d = *parsed;
  StoredConnectionSecurity out;
  if (!read_text(d, "caCertificatePath", out.caCertificatePath) ||
      !read_text(d, "clientCertificatePath", out.clientCertificatePath) ||
      !read_text(d, "clientKeyPath", out.clientKeyPath) ||
      !read_optional_text(d, "clientCertificatePassword", out.clientCertificatePassword) ||
      !read_text(d, "passwordSource", out.passwordSource) ||
      !read_text(d, "passwordReference", out.passwordReference)) {
    return std::nullopt;
  }
  if (auto hops = field(d, "jumpHosts"); hops.value) {
    if (!hops.value->is_array()) return std::nullopt;
    for (const Json& h : *hops.value) {
      if (!h.is_object()) return std::nullopt;
      SshJumpHostRequest hop;
      const Json* port = json::member(h, "port");
      auto number = port ? json::unsigned_integer(*port) : std::nullopt;
      if (!number || *number > 65535) return std::nullopt;
      hop.port = static_cast<std::uint16_t>(*number);
      if (!read_text(h, "host", hop.host, true) || !read_text(h, "username", hop.username, true) ||
          !read_text(h, "authMethod", hop.authMethod, true) || !read_text(h, "privateKeyPath", hop.privateKeyPath) ||
          !read_optional_text(h, "secret", hop.secret)) {
        return std::nullopt;
      }
      hop.secretStored = hop.secret.has_value();
      out.jumpHosts.push_back(std::move(hop));
    }
  }
  return out;
}

std::optional<std::string> stored_connection_security_text(const StoredConnectionSecurity& s) {
  if (s.caCertificatePath.empty() && s.clientCertificatePath.empty() && s.clientKeyPath.empty() &&
      s.passwordSource.empty() && s.jumpHosts.empty()) {
    return std::nullopt;
  }
  Json out = Json::object();
  put_if_not_empty(out, "caCertificatePath", s.caCertificatePath);
  put_if_not_empty(out, "clientCertificatePath", s.clientCertificatePath);
  put_if_not_empty(out, "clientKeyPath", s.clientKeyPath);
  if (s.clientCertificatePassword) out["clientCertificatePassword"] = *s.clientCertificatePassword;
  put_if_not_empty(out, "passwordSource", s.passwordSource);
  put_if_not_empty(out, "passwordReference", s.passwordReference);
  if (!s.jumpHosts.empty()) {
    Json hops = Json::array();
    for (const auto& hop : s.jumpHosts) {
      Json h = Json::object();
      h["host"] = hop.host;
      h["port"] = hop.port;
      h["username"] = hop.username;
      h["authMethod"] = hop.authMethod;
      put_if_not_empty(h, "privateKeyPath", hop.privateKeyPath);
      if (hop.secret) h["secret"] = *hop.secret;
      hops.push_back(std::move(h));
    }
    out["jumpHosts"] = std::move(hops);
  }
  return json::to_compact_text_lossy(out);
}

std::optional<ConnectionSecurityOptions> security_options_from_stored(const StoredConnectionSecurity& stored,
                                                                      bool include_secret) {
  if (blank(stored.caCertificatePath) && blank(stored.clientCertificatePath) && blank(stored.clientKeyPath) &&
      blank(stored.passwordSource)) {
    return std::nullopt;
  }
  ConnectionSecurityOptions out;
  out.caCertificatePath = stored.caCertificatePath;
  out.clientCertificatePath = stored.clientCertificatePath;
  out.clientKeyPath = stored.clientKeyPath;
  if (include_secret) out.clientCertificatePassword = stored.clientCertificatePassword;
  out.passwordSource = stored.passwordSource;
  out.passwordReference = stored.passwordReference;
  out.clientCertificatePasswordStored = stored.clientCertificatePassword.has_value();
  return out;
}

}  // namespace ondrel::profiles
