#pragma once
// What a SQL Server connection is opened with: server, login, encryption and certificate trust.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "quorvane/client/sspi_provider.hpp"
#include "quorvane/client/tls_stream.hpp"
#include "quorvane/tds/prelogin.hpp"
#include "quorvane/tds/secret.hpp"

namespace quorvane {

struct TdsSqlLogin {
  std::string user;
  SecretText password;
};
struct TdsAccessToken {
  SecretText token;
};
struct TdsUnauthenticated {};
// Integrated sign-in of the current user; `provider` replaces GSSAPI (tests script the exchange).
struct TdsIntegrated {
  TdsSspiFactory provider;
};
using TdsAuthMethod = std::variant<TdsUnauthenticated, TdsSqlLogin, TdsAccessToken, TdsIntegrated>;

class TdsConfig {
 public:
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;
  std::optional<std::string> instance_name;
  std::optional<std::string> database;
  std::optional<std::string> application_name;
  std::optional<std::string> client_host_name;
  bool readonly = false;
  std::optional<std::uint32_t> packet_size;
  TdsEncryptionLevel encryption = TdsEncryptionLevel::Required;
  TdsAuthMethod auth = TdsUnauthenticated{};
  std::optional<std::string> cert_host_name;
  std::optional<TlsClientIdentity> client_identity;
  bool use_system_roots = true;  // tests turn this off to trust only their own CA
  bool lossy_utf16 = false;
  std::optional<std::chrono::nanoseconds> command_timeout = std::chrono::seconds(30);
  // Each handshake step (TLS, PRELOGIN, login) must finish within this; a late step fails the
  // connect and closes the stream.
  std::chrono::nanoseconds step_timeout = std::chrono::seconds(30);

  // Trust any server certificate. Mutually exclusive with CA bundles: mixing them is a
  // programming fault and stops the process.
  void trust_cert();
  void trust_cert_ca_bundle(Bytes bundle);
  bool trust_all() const { return trust_all_; }
  const std::vector<Bytes>& trust_sources() const { return trust_sources_; }

  // Certificate host name, else the host unless it is ".", else "localhost".
  std::string tls_server_name() const;
  // "MSSQLSvc/host:port" (port 1433, or 1434 with an instance).
  std::string service_principal_name() const;

 private:
  bool trust_all_ = false;
  std::vector<Bytes> trust_sources_;
};

}  // namespace quorvane
