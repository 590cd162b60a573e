#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include "platform/system_tls.hpp"

namespace ondrel::platform {
namespace {

TEST(SystemTls, DefaultConnectorVerifiesPeersAgainstTheSystemRoots) {
  auto connector = make_system_tls_connector();
  ASSERT_TRUE(connector) << connector.error();
  auto* context = static_cast<SSL_CTX*>(connector->native_context());
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(SSL_CTX_get_verify_mode(context) & SSL_VERIFY_PEER, SSL_VERIFY_PEER);
  EXPECT_EQ(SSL_CTX_get_min_proto_version(context), TLS1_2_VERSION);
  // Debian's ca-certificates bundle is loaded eagerly by the default paths.
  EXPECT_GT(sk_X509_OBJECT_num(X509_STORE_get0_objects(SSL_CTX_get_cert_store(context))), 0);
}

TEST(SystemTls, ExplicitTrustStoreFile) {
  auto bundle = make_system_tls_connector({.trust_store_file = "/etc/ssl/certs/ca-certificates.crt"});
  ASSERT_TRUE(bundle) << bundle.error();
  auto missing = make_system_tls_connector({.trust_store_file = "/nonexistent/roots.pem"});
  ASSERT_FALSE(missing);
  EXPECT_FALSE(missing.error().empty());
}

}  // namespace
}  // namespace ondrel::platform
