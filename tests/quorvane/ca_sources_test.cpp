#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include "quorvane/client/ca_sources.hpp"
#include "support/test_pki.hpp"

namespace quorvane {
namespace {

using ondrel::test_support::test_pki;

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes der_of(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  unsigned char* out = nullptr;
  const int len = i2d_X509(cert, &out);
  Bytes der(out, out + len);
  OPENSSL_free(out);
  X509_free(cert);
  return der;
}

TEST(TdsCaSources, BundleForms) {
  const std::string ca = test_pki().ca_cert_pem;
  const std::string other = test_pki().other_ca_cert_pem;
  const Bytes ca_der = der_of(ca);
  struct Case {
    const char* name;
    Bytes bundle;
    std::vector<Bytes> certificates;  // empty: an error is expected
    std::string error;
  };
  const Case cases[] = {
      {"one PEM certificate", bytes_of(ca), {ca_der}, ""},
      {"after a byte-order mark", bytes_of("\xEF\xBB\xBF" + ca), {ca_der}, ""},
      {"after two blank lines", bytes_of("\n\n" + ca), {ca_der}, ""},
      {"two certificates in file order", bytes_of(ca + other), {ca_der, der_of(other)}, ""},
      {"a key section is passed over", bytes_of(test_pki().client_key_pem + ca), {ca_der}, ""},
      {"one DER certificate", ca_der, {ca_der}, ""},
      {"only a private key", bytes_of(test_pki().client_key_pem), {},
       "the CA source `in-memory CA bundle (" + std::to_string(test_pki().client_key_pem.size()) +
           " bytes)` contained no usable certificates"},
      {"empty", {}, {}, "the CA source `in-memory CA bundle (0 bytes)` contained no usable certificates"},
      {"only a byte-order mark", Bytes{0xEF, 0xBB, 0xBF}, {},
       "the CA source `in-memory CA bundle (3 bytes)` contained no usable certificates"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = ca_source_certificates(c.bundle);
    if (c.certificates.empty()) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().kind, TdsErrorKind::Io);
      EXPECT_EQ(got.error().io_kind, IoKind::InvalidData);
      EXPECT_EQ(got.error().message, c.error);
    } else {
      ASSERT_TRUE(got) << got.error().display();
      EXPECT_EQ(*got, c.certificates);
    }
  }
}

TEST(TdsCaSources, UnreadableBundlesNameTheirSource) {
  const std::string ca = test_pki().ca_cert_pem;
  {
    // Spaces before the marker on its own line: not PEM, so the whole text is tried as DER.
    const Bytes indented = bytes_of("   " + ca);
    auto got = load_ca_sources({indented});
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().io_kind, IoKind::InvalidData);
    const std::string prefix =
        "the CA source `in-memory CA bundle (" + std::to_string(indented.size()) + " bytes)` contains an invalid certificate: ";
    EXPECT_EQ(got.error().message.substr(0, prefix.size()), prefix) << got.error().message;
    EXPECT_GT(got.error().message.size(), prefix.size());
  }
  {
    std::string broken = ca;
    broken.replace(broken.find('\n') + 1, 4, "!!!!");
    auto got = ca_source_certificates(bytes_of(broken));
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message.rfind("Failed to parse PEM CA bundle: ", 0), 0u) << got.error().message;
  }
  {
    auto got = load_ca_sources({bytes_of(ca), bytes_of(test_pki().other_ca_cert_pem)});
    ASSERT_TRUE(got) << got.error().display();
    EXPECT_EQ(got->size(), 2u);
    EXPECT_EQ((*got)[0], der_of(ca));
  }
}

}  // namespace
}  // namespace quorvane
