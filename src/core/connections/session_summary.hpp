#pragma once
// What a new database session says about itself: where it is, who it is, how long the connect
// took and, for a connection test, how the link is secured. Shared by every server engine.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace ondrel::connections {

// How the server's certificate was checked: not at all (or the link is known to be plain), its
// chain against a CA, or its chain and the host name.
enum class CertificateCheck : std::uint8_t { none, ca, full };

struct ConnectionVerification {
  std::optional<bool> encrypted;        // none when the server could not say
  std::optional<std::string> protocol;  // none when not reported or blank
  CertificateCheck certificate = CertificateCheck::none;
  std::optional<std::string> ca_file;   // the CA file used for the check; none under `none`
  bool client_certificate = false;      // configured, and the link is not known to be plain
  std::uint8_t ssh_hops = 0;            // SSH servers on the route, at most 255
  std::optional<std::string> password_source;
};

// What the engine read about the link, and what the connection's settings said about it.
struct TlsFacts {
  std::optional<bool> encrypted;
  std::optional<std::string> protocol;
};

struct SecuritySettingsFacts {
  CertificateCheck requested = CertificateCheck::none;  // what the TLS mode verifies
  std::string ca_file;                                  // empty when none is configured
  bool client_certificate_configured = false;
  std::size_t ssh_hops = 0;
  std::string password_source;  // trimmed; empty when the password is not from a secret manager
};

ConnectionVerification describe_connection_security(const TlsFacts& facts, const SecuritySettingsFacts& settings);

struct SessionSummary {
  std::string engine;  // "postgresql", "mysql", "mariadb", ...
  std::string host;    // the name asked for, not the address that answered
  std::uint16_t port = 0;
  std::string database;
  std::string username;
  std::string server_version;
  std::string display_label;              // database, " · ", host
  std::optional<std::string> session_id;  // filled by whoever registers the session
  std::string state = "connected";
  std::uint64_t elapsed_ms = 0;
  std::optional<ConnectionVerification> verification;
};

// Whole milliseconds from `start` to now, saturating.
std::uint64_t elapsed_milliseconds_since(std::chrono::steady_clock::time_point start);

std::string session_display_label(const std::string& database, const std::string& host);

}  // namespace ondrel::connections
