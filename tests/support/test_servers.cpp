#include "support/test_servers.hpp"

#include <cstdlib>
#include <string_view>

namespace ondrel::testing {
namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

int env_port(const char* name) {
  const std::string text = env(name);
  return text.empty() ? 0 : std::atoi(text.c_str());
}

}  // namespace

bool servers_required() { return env("CI") == "true"; }

std::optional<PostgresServer> postgres_server() {
  PostgresServer server{
      .host = env("TEST_PG_HOST"),
      .port = env_port("TEST_PG_PORT"),
      .database = env("TEST_PG_DB"),
      .user = env("TEST_PG_USER"),
      .password = env("TEST_PG_PASSWORD"),
      .md5_user = env("TEST_PG_MD5_USER"),
      .md5_password = env("TEST_PG_MD5_PASSWORD"),
      .unicode_user = env("TEST_PG_UNICODE_USER"),
      .unicode_password = env("TEST_PG_UNICODE_PASSWORD"),
      .reject_user = env("TEST_PG_REJECT_USER"),
      .cert_user = env("TEST_PG_CERT_USER"),
      .ca_file = env("TEST_PG_CA_FILE"),
      .server_name = env("TEST_PG_SERVER_NAME"),
      .client_cert_file = env("TEST_PG_CLIENT_CERT"),
      .client_key_file = env("TEST_PG_CLIENT_KEY"),
      .superuser = env("TEST_PG_SUPERUSER"),
      .socket_dir = env("TEST_PG_SOCKET_DIR"),
  };
  if (server.host.empty() || server.port == 0) return std::nullopt;
  return server;
}

std::optional<MariaDbServer> mariadb_server() {
  MariaDbServer server{
      .host = env("TEST_MY_HOST"),
      .port = env_port("TEST_MY_PORT"),
      .database = env("TEST_MY_DB"),
      .user = env("TEST_MY_USER"),
      .password = env("TEST_MY_PASSWORD"),
      .socket = env("TEST_MY_SOCKET"),
      .ed25519_user = env("TEST_MY_ED25519_USER"),
      .ed25519_password = env("TEST_MY_ED25519_PASSWORD"),
      .tls_user = env("TEST_MY_TLS_USER"),
      .tls_password = env("TEST_MY_TLS_PASSWORD"),
      .x509_user = env("TEST_MY_X509_USER"),
      .x509_password = env("TEST_MY_X509_PASSWORD"),
      .ca_file = env("TEST_MY_CA_FILE"),
      .server_name = env("TEST_MY_SERVER_NAME"),
      .client_cert_file = env("TEST_MY_CLIENT_CERT"),
      .client_key_file = env("TEST_MY_CLIENT_KEY"),
  };
  if (server.host.empty() || server.port == 0) return std::nullopt;
  return server;
}

}  // namespace ondrel::testing
