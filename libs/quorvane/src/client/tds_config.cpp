#include "quorvane/client/tds_config.hpp"

#include <cstdio>
#include <cstdlib>

namespace quorvane {
namespace {

[[noreturn]] void fault(const char* text) {
  std::fprintf(stderr, "%s\n", text);
  std::abort();
}

}  // namespace

void TdsConfig::trust_cert() {
  if (!trust_sources_.empty()) {
    fault("'trust_cert' and 'trust_cert_ca'/'trust_cert_ca_bundle'/'trust_webpki_roots' are mutual exclusive! Only use one.");
  }
  trust_all_ = true;
}

void TdsConfig::trust_cert_ca_bundle(Bytes bundle) {
  if (trust_all_) fault("'trust_cert' and 'trust_cert_ca_bundle' are mutual exclusive! Only use one.");
  trust_sources_.push_back(std::move(bundle));
}

std::string TdsConfig::get_host() const { return host && *host != "." ? *host : "localhost"; }

std::string TdsConfig::tls_server_name() const { return cert_host_name ? *cert_host_name : get_host(); }

std::string TdsConfig::service_principal_name() const {
  const std::uint16_t p = port ? *port : (instance_name ? 1434 : 1433);
  return "MSSQLSvc/" + get_host() + ":" + std::to_string(p);
}

}  // namespace quorvane
