#pragma once
// The throwaway database servers that scripts/test.sh starts (scripts/test-servers/start.sh) and
// describes in environment variables. A test that needs one calls the matching require_* macro:
// without the server it is skipped with the reason, except under CI=true, where it fails.

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ondrel::testing {

struct PostgresServer {
  std::string host;          // 127.0.0.1
  int port = 0;
  std::string database;
  std::string user;          // password stored as SCRAM-SHA-256
  std::string password;
  std::string md5_user;      // password stored as MD5, pg_hba method md5
  std::string md5_password;
  std::string unicode_user;      // SCRAM, with a non-ASCII password that SASLprep changes
  std::string unicode_password;  // as the user typed it, before SASLprep
  std::string reject_user;   // matched by a pg_hba "reject" line
  std::string cert_user;     // pg_hba "cert": logs in with the client certificate below
  std::string ca_file;       // PEM of the CA that signed the server and client certificates
  std::string server_name;   // the name in the server certificate ("localhost")
  std::string client_cert_file;
  std::string client_key_file;
  std::string superuser;     // reachable only over the Unix socket
  std::string socket_dir;
};

struct MariaDbServer {
  std::string host;
  int port = 0;
  std::string database;
  std::string user;  // mysql_native_password
  std::string password;
  std::string socket;
  std::string ed25519_user;  // MariaDB's ed25519 method
  std::string ed25519_password;
  std::string tls_user;  // REQUIRE SSL
  std::string tls_password;
  std::string x509_user;  // REQUIRE X509: logs in with the client certificate below
  std::string x509_password;
  std::string ca_file;      // PEM of the CA that signed the server certificate
  std::string server_name;  // the name in the server certificate ("localhost")
  std::string client_cert_file;
  std::string client_key_file;
};

std::optional<PostgresServer> postgres_server();
std::optional<MariaDbServer> mariadb_server();

// True under CI=true: a missing server is then a failure, not a skip.
bool servers_required();

}  // namespace ondrel::testing

#define ONDREL_REQUIRE_SERVER_(var, lookup, what)                                                 \
  auto var##_found_ = (lookup);                                                                    \
  if (!var##_found_) {                                                                             \
    if (::ondrel::testing::servers_required()) {                                                   \
      GTEST_FAIL() << "no " what " test server (CI=true needs scripts/test.sh to start one)";     \
    }                                                                                              \
    GTEST_SKIP() << "no " what " test server: run scripts/test.sh, or start one with "             \
                    "scripts/test-servers/start.sh and source the env file it prints";             \
  }                                                                                                \
  const auto& var = *var##_found_

// Inside a TEST body: `ONDREL_REQUIRE_POSTGRES(pg);` then use `pg.port` and so on.
#define ONDREL_REQUIRE_POSTGRES(var) ONDREL_REQUIRE_SERVER_(var, ::ondrel::testing::postgres_server(), "PostgreSQL")
#define ONDREL_REQUIRE_MARIADB(var) ONDREL_REQUIRE_SERVER_(var, ::ondrel::testing::mariadb_server(), "MariaDB")
