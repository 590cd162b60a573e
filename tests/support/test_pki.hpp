#pragma once
// A throwaway certificate authority made at test time: a CA, a server certificate for
// "localhost" / 127.0.0.1 and a client certificate, all signed by the CA. Nothing is stored.

#include <string>

namespace ondrel::test_support {

struct TestPki {
  std::string ca_cert_pem;
  std::string server_cert_pem, server_key_pem;
  std::string client_cert_pem, client_key_pem;
  std::string other_ca_cert_pem;  // a CA that signed nothing here
  std::string client_pkcs12;      // client certificate and key, password "p12-pass"
};

// Made once per test process.
const TestPki& test_pki();

}  // namespace ondrel::test_support
