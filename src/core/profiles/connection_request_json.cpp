#include "core/profiles/connection_request_json.hpp"

namespace ondrel::json {

using profiles::ConnectionSecurityOptions;
using profiles::PostgresConnectionRequest;
using profiles::SqlServerConnectionOptions;
using profiles::SshJumpHostRequest;
using profiles::SshTunnelRequest;

namespace {

// The fields a tunnel shares with each of its jump hosts, in the same order.
template <class Hop>
void read_hop(RecordReader& r, Hop& out) {
  r.required("host", out.host);
  r.required("port", out.port);
  r.required("username", out.username);
  r.required("authMethod", out.authMethod);
  r.required("privateKeyPath", out.privateKeyPath);
  r.optional("secret", out.secret);
}

}  // namespace

// A jump host may leave out its port (22), sign-in method ("key") and key path (empty).
Read<SshJumpHostRequest> JsonRead<SshJumpHostRequest>::read(const Json& value) {
  return read_record<SshJumpHostRequest>(value, "struct SshJumpHostRequest", 6, [](RecordReader& r, SshJumpHostRequest& out) {
    out.authMethod = profiles::default_ssh_auth_method();
    r.required("host", out.host);
    r.defaulted("port", out.port);
    r.required("username", out.username);
    r.defaulted("authMethod", out.authMethod);
    r.defaulted("privateKeyPath", out.privateKeyPath);
    r.optional("secret", out.secret);
  });
}

Read<SshTunnelRequest> JsonRead<SshTunnelRequest>::read(const Json& value) {
  return read_record<SshTunnelRequest>(value, "struct SshTunnelRequest", 7, [](RecordReader& r, SshTunnelRequest& out) {
    read_hop(r, out);
    r.required("jumpHosts", out.jumpHosts);
  });
}

Read<SqlServerConnectionOptions> JsonRead<SqlServerConnectionOptions>::read(const Json& value) {
  return read_record<SqlServerConnectionOptions>(value, "struct SqlServerConnectionOptions", 2,
                                                 [](RecordReader& r, SqlServerConnectionOptions& out) {
                                                   r.required("instance", out.instance);
                                                   r.required("authentication", out.authentication);
                                                 });
}

Read<ConnectionSecurityOptions> JsonRead<ConnectionSecurityOptions>::read(const Json& value) {
  return read_record<ConnectionSecurityOptions>(
      value, "struct ConnectionSecurityOptions", 6, [](RecordReader& r, ConnectionSecurityOptions& out) {
        r.required("caCertificatePath", out.caCertificatePath);
        r.required("clientCertificatePath", out.clientCertificatePath);
        r.required("clientKeyPath", out.clientKeyPath);
        r.optional("clientCertificatePassword", out.clientCertificatePassword);
        r.required("passwordSource", out.passwordSource);
        r.required("passwordReference", out.passwordReference);
      });
}

Read<CloudAuthOptions> JsonRead<CloudAuthOptions>::read(const Json& value) {
  return read_record<CloudAuthOptions>(value, "struct CloudAuthOptions", 7, [](RecordReader& r, CloudAuthOptions& out) {
    r.required("provider", out.provider);
    r.required("profile", out.profile);
    r.required("region", out.region);
    r.required("source", out.source);
    r.required("account", out.account);
    r.required("tenant", out.tenant);
    r.required("keyFile", out.keyFile);
  });
}

Read<PostgresConnectionRequest> JsonRead<PostgresConnectionRequest>::read(const Json& value) {
  return read_record<PostgresConnectionRequest>(value, "struct PostgresConnectionRequest", 11,
                                                [](RecordReader& r, PostgresConnectionRequest& out) {
                                                  r.required("host", out.host);
                                                  r.required("port", out.port);
                                                  r.required("database", out.database);
                                                  r.required("username", out.username);
                                                  r.optional("password", out.password);
                                                  r.required("sslMode", out.sslMode);
                                                  r.optional("sshTunnel", out.sshTunnel);
                                                  r.required("connectTimeoutSeconds", out.connectTimeoutSeconds);
                                                  r.optional("sqlserver", out.sqlserver);
                                                  r.optional("security", out.security);
                                                  r.optional("cloudAuth", out.cloudAuth);
                                                });
}

}  // namespace ondrel::json
