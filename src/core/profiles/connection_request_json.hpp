#pragma once
// Reading a profile's connection settings from the page's JSON: the PostgresConnectionRequest
// inside the save, test and database-list requests of every network engine, with its nested SSH,
// SQL Server, TLS and cloud sign-in records. Each record is an object read by key (unknown keys
// skipped) or an array of its values in declared order. Null is taken only where a value is
// optional; the presence flags of stored secrets are never read from the page.

#include "contracts/json_reader.hpp"
#include "core/profiles/saved_profile.hpp"

namespace ondrel::json {

template <>
struct JsonRead<profiles::SshJumpHostRequest> {
  static Read<profiles::SshJumpHostRequest> read(const Json& value);
};
template <>
struct JsonRead<profiles::SshTunnelRequest> {
  static Read<profiles::SshTunnelRequest> read(const Json& value);
};
template <>
struct JsonRead<profiles::SqlServerConnectionOptions> {
  static Read<profiles::SqlServerConnectionOptions> read(const Json& value);
};
template <>
struct JsonRead<profiles::ConnectionSecurityOptions> {
  static Read<profiles::ConnectionSecurityOptions> read(const Json& value);
};
template <>
struct JsonRead<CloudAuthOptions> {
  static Read<CloudAuthOptions> read(const Json& value);
};
// Fields in declared order: host, port, database, username, password (text or null), sslMode,
// sshTunnel, connectTimeoutSeconds, sqlserver, security, cloudAuth (each object or null).
template <>
struct JsonRead<profiles::PostgresConnectionRequest> {
  static Read<profiles::PostgresConnectionRequest> read(const Json& value);
};

}  // namespace ondrel::json
