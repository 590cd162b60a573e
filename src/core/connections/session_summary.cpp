#include "core/connections/session_summary.hpp"

#include <algorithm>
#include <limits>

namespace ondrel::connections {

ConnectionVerification describe_connection_security(const TlsFacts& facts, const SecuritySettingsFacts& settings) {
  ConnectionVerification v;
  v.encrypted = facts.encrypted;
  if (facts.protocol && facts.protocol->find_first_not_of(" \t\r\n") != std::string::npos) v.protocol = facts.protocol;
  const bool known_plain = facts.encrypted == false;
  v.certificate = known_plain ? CertificateCheck::none : settings.requested;
  if (v.certificate != CertificateCheck::none && !settings.ca_file.empty()) v.ca_file = settings.ca_file;
  v.client_certificate = settings.client_certificate_configured && !known_plain;
  v.ssh_hops = static_cast<std::uint8_t>(std::min<std::size_t>(settings.ssh_hops, 255));
  if (!settings.password_source.empty()) v.password_source = settings.password_source;
  return v;
}

std::uint64_t elapsed_milliseconds_since(std::chrono::steady_clock::time_point start) {
  const auto elapsed = std::chrono::steady_clock::now() - start;
  if (elapsed.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

std::string session_display_label(const std::string& database, const std::string& host) {
  return database + " \xC2\xB7 " + host;
}

}  // namespace ondrel::connections
