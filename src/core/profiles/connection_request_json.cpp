#include "core/profiles/connection_request_json.hpp"

namespace ondrel::json {

using profiles::ConnectionSecurityOptions;
using profiles::PostgresConnectionRequest;
using profiles::SqlServerConnectionOptions;
using profiles::SshJumpHostRequest;
using profiles::SshTunnelRequest;

Read<SshJumpHostRequest> JsonRead<SshJumpHostRequest>::read(const Json& value) {
  auto reader = RecordReader::open(value, "struct SshJumpHostRequest", 6);
  if (!reader) return Unexpected(std::move(reader).error());
  SshJumpHostRequest out;
  reader->required("host", out.host);
  reader->required("port", out.port);
  reader->required("username", out.username);
  reader->required("authMethod", out.authMethod);
  reader->required("privateKeyPath", out.privateKeyPath);
  reader->optional("secret", out.secret);
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  return out;
}

Read<SshTunnelRequest> JsonRead<SshTunnelRequest>::read(const Json& value) {
  auto reader = RecordReader::open(value, "struct SshTunnelRequest", 7);
  if (!reader) return Unexpected(std::move(reader).error());
  SshTunnelRequest out;
  reader->required("host", out.host);
  reader->required("port", out.port);
  reader->required("username", out.username);
  reader->required("authMethod", out.authMethod);
  reader->required("privateKeyPath", out.privateKeyPath);
  reader->optional("secret", out.secret);
  reader->required("jumpHosts", out.jumpHosts);
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  return out;
}

Read<SqlServerConnectionOptions> JsonRead<SqlServerConnectionOptions>::read(const Json& value) {
  auto reader = RecordReader::open(value, "struct SqlServerConnectionOptions", 2);
  if (!reader) return Unexpected(std::move(reader).error());
  SqlServerConnectionOptions out;
  reader->required("instance", out.instance);
  reader->required("authentication", out.authentication);
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  return out;
}

Read<ConnectionSecurityOptions> JsonRead<ConnectionSecurityOptions>::read(const Json& value) {
  auto reader = RecordReader::open(value, "struct ConnectionSecurityOptions", 6);
  if (!reader) return Unexpected(std::move(reader).error());
  ConnectionSecurityOptions out;
  reader->required("caCertificatePath", out.caCertificatePath);
  reader->required("clientCertificatePath", out.clientCertificatePath);
  reader->required("clientKeyPath", out.clientKeyPath);
  reader->optional("clientCertificatePassword", out.clientCertificatePassword);
  reader->required("passwordSource", out.passwordSource);
  reader->required("passwordReference", out.passwordReference);
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  return out;
}

Read<CloudAuthOptions> JsonRead<CloudAuthOptions>::read(const Json& value) {
  auto reader = RecordReader::open(value, "struct CloudAuthOptions", 7);
  if (!reader) return Unexpected(std::move(reader).error());
  CloudAuthOptions out;
  reader->required("provider", out.provider);
  reader->required("profile", out.profile);
  reader->required("region", out.region);
  reader->required("source", out.source);
  reader->required("account", out.account);
  reader->required("tenant", out.tenant);
  reader->required("keyFile", out.keyFile);
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  return out;
}

Read<PostgresConnectionRequest> JsonRead<PostgresConnectionRequest>::read(const Json& value) {
  auto reader = RecordReader::open(value, "struct PostgresConnectionRequest", 11);
  if (!reader) return Unexpected(std::move(reader).error());
  PostgresConnectionRequest out;
  reader->required("host", out.host);
  reader->required("port", out.port);
  reader->required("database", out.database);
  reader->required("username", out.username);
  reader->optional("password", out.password);
  reader->required("sslMode", out.sslMode);
  reader->optional("sshTunnel", out.sshTunnel);
  reader->required("connectTimeoutSeconds", out.connectTimeoutSeconds);
  reader->optional("sqlserver", out.sqlserver);
  reader->optional("security", out.security);
  reader->optional("cloudAuth", out.cloudAuth);
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  return out;
}

}  // namespace ondrel::json
