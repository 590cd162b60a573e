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
  // How long a result stream waits for the next part of a response; none waits without bound.
  std::optional<std::chrono::nanoseconds> command_timeout = std::chrono::seconds(30);
  // The whole handshake (strict TLS, PRELOGIN, TLS, login and its response) must end within this;
  // a late handshake fails the connect and closes the stream. None: only the caller's limits.
  std::optional<std::chrono::nanoseconds> handshake_timeout = std::chrono::seconds(15);

  // Trust any server certificate. Mutually exclusive with CA bundles: mixing them is a
  // programming fault and stops the process.
  void trust_cert();
  void trust_cert_ca_bundle(Bytes bundle);
  bool trust_all() const { return trust_all_; }
  const std::vector<Bytes>& trust_sources() const { return trust_sources_; }

  // The host unless it is absent or ".", else "localhost".
  std::string get_host() const;
  // Certificate host name, else get_host().
  std::string tls_server_name() const;
  // "MSSQLSvc/host:port" (port 1433, or 1434 with an instance).
  std::string service_principal_name() const;

 private:
  bool trust_all_ = false;
  std::vector<Bytes> trust_sources_;
};

}  // namespace quorvane
