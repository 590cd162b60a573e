// Client certificate bundles and CA files, with keys and bundles made by the openssl command for
// each run (no private key is kept in the repository).

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/connection_security/certificate_files.hpp"
#include "core/connection_security/client_certificate_bundle.hpp"
#include "support/scoped_env.hpp"

namespace ondrel::connection_security {
namespace {

namespace fs = std::filesystem;

class CertificateFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new fs::path(fs::temp_directory_path() / ("ondrel-cert-test-" + std::to_string(::getpid())));
    fs::create_directories(*dir_);
    const std::string d = dir_->string();
    const std::string script =
        "cd '" + d + "' && "
        "openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out client.key && "
        "openssl req -x509 -new -key client.key -subj /CN=client -days 2 -out client.pem && "
        "openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out other.key && "
        "openssl genrsa -traditional -out pkcs1.key 1024 && "
        "openssl ecparam -name prime256v1 -genkey -noout -out sec1.key && "
        "openssl pkcs8 -topk8 -in client.key -v2 aes-256-cbc -passout pass:k -out encrypted.key && "
        "openssl pkcs12 -export -in client.pem -inkey client.key -passout pass:bundle-pw -out with-password.p12 && "
        "openssl pkcs12 -export -in client.pem -inkey client.key -passout pass: -out no-password.pfx && "
        "cp with-password.p12 bundle-der.pem && "
        "openssl x509 -in client.pem -outform DER -out ca.der && "
        "cp client.pem client.PFX && "
        "cat client.key client.pem > both.pem && "
        "echo 'not a key' > nokey.txt && "
        "( cat client.key; cat pkcs1.key ) > mixed.key";
    ASSERT_EQ(std::system((script + " 2>/dev/null").c_str()), 0);
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(*dir_, ec);
    delete dir_;
  }
  static std::string at(const char* name) { return (*dir_ / name).string(); }

  static profiles::ConnectionSecurityOptions options(std::string cert, std::string key = "", std::string ca = "") {
    profiles::ConnectionSecurityOptions o;
    o.clientCertificatePath = std::move(cert);
    o.clientKeyPath = std::move(key);
    o.caCertificatePath = std::move(ca);
    return o;
  }

  static std::string error_of(const profiles::ConnectionSecurityOptions& o) {
    auto result = load_client_certificate_bundle(o, true);
    if (result) return "(loaded)";
    EXPECT_EQ(result.error().code(), ErrorCode::connection_invalid_input);
    return std::string(result.error().message());
  }

  static fs::path* dir_;
};

fs::path* CertificateFixture::dir_ = nullptr;

TEST_F(CertificateFixture, PemPairAndBundlesLoad) {
  auto pem = load_client_certificate_bundle(options(at("client.pem"), "  " + at("client.key") + " "), true);
  ASSERT_TRUE(pem) << pem.error().message();
  ASSERT_TRUE(pem->client);
  EXPECT_TRUE(std::holds_alternative<PemPair>(*pem->client));

  auto with_password = options(at("with-password.p12"));
  with_password.clientCertificatePassword = "bundle-pw";
  auto p12 = load_client_certificate_bundle(with_password, true);
  ASSERT_TRUE(p12) << p12.error().message();
  const auto& bundle = std::get<Pkcs12Bundle>(*p12->client);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bundle.password.data()), bundle.password.size()), "bundle-pw");

  // No stored password: imported with an empty one.
  auto no_password = load_client_certificate_bundle(options(at("no-password.pfx")), true);
  ASSERT_TRUE(no_password) << no_password.error().message();
  EXPECT_TRUE(std::get<Pkcs12Bundle>(*no_password->client).password.empty());

  auto ca_only = load_client_certificate_bundle(options("", "ignored", at("client.pem")), true);
  ASSERT_TRUE(ca_only);
  EXPECT_FALSE(ca_only->client);
  ASSERT_TRUE(ca_only->ca);
  EXPECT_EQ(ca_only->ca->certificates.size(), 1u);

  auto der_ca = read_ca_certificate_file(at("ca.der"));
  ASSERT_TRUE(der_ca) << der_ca.error().message();
  EXPECT_EQ(der_ca->certificates.size(), 1u);
}

TEST_F(CertificateFixture, DisabledTlsReadsNoFile) {
  auto result = load_client_certificate_bundle(options("/nowhere/c.pem", "/nowhere/k.pem", "/nowhere/ca.pem"), false);
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->client);
  EXPECT_FALSE(result->ca);
  auto none = load_client_certificate_bundle(std::nullopt, true);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->client);
}

TEST_F(CertificateFixture, RefusedFilesExplainThemselves) {
  const std::string convert = "; convert it with: openssl pkcs8 -topk8 -nocrypt -in ";
  const std::string pkcs8 = " Ondrel reads unencrypted PKCS#8 keys (-----BEGIN PRIVATE KEY-----)";
  auto wrong_password = options(at("with-password.p12"));
  wrong_password.clientCertificatePassword = "wrong";
  const std::string bundle_text = ": the password is wrong, or it is not a PKCS#12 (.p12, .pfx) file.";
  const std::vector<std::pair<profiles::ConnectionSecurityOptions, std::string>> cases = {
      {options(at("client.pem"), at("pkcs1.key")),
       "The client key " + at("pkcs1.key") + " is in the older PKCS#1 or SEC1 form." + pkcs8 + convert + at("pkcs1.key") +
           " -out client-key.pk8.pem"},
      {options(at("client.pem"), at("sec1.key")),
       "The client key " + at("sec1.key") + " is in the older PKCS#1 or SEC1 form." + pkcs8 + convert + at("sec1.key") +
           " -out client-key.pk8.pem"},
      {options(at("client.pem"), at("encrypted.key")),
       "The client key " + at("encrypted.key") + " is encrypted (or use a PKCS#12 bundle, whose password Ondrel keeps)." +
           pkcs8 + convert + at("encrypted.key") + " -out client-key.pk8.pem"},
      {options(at("client.pem"), at("mixed.key")),
       "The client key " + at("mixed.key") + " is in the older PKCS#1 or SEC1 form." + pkcs8 + convert + at("mixed.key") +
           " -out client-key.pk8.pem"},
      {options(at("client.pem"), at("nokey.txt")),
       "The client key " + at("nokey.txt") + " holds no PEM private key (-----BEGIN PRIVATE KEY-----)."},
      {options(at("client.pem"), at("other.key")),
       "Ondrel could not use the client certificate " + at("client.pem") + " with the key " + at("other.key") +
           ". Check that the key belongs to the certificate."},
      {options(at("both.pem")),
       "The client certificate " + at("both.pem") +
           " needs its private key. Choose the key file, or use a PKCS#12 (.p12) bundle that holds both."},
      {wrong_password, "Ondrel could not open the client certificate bundle " + at("with-password.p12") + bundle_text},
      {options(at("client.PFX")), "Ondrel could not open the client certificate bundle " + at("client.PFX") + bundle_text},
      {options(at("bundle-der.pem"), at("client.key")),
       "Ondrel could not open the client certificate bundle " + at("bundle-der.pem") + bundle_text},
      {options(at("missing.pem"), at("client.key")),
       "Ondrel could not read the client certificate " + at("missing.pem") + ": file not found."},
      {options(at("client.pem"), dir_->string()), "Ondrel could not read the client key " + dir_->string() + ": not a file."},
      // A bad CA is reported before a bad certificate.
      {options(at("missing.pem"), "", at("nokey.txt")),
       "The CA certificate file " + at("nokey.txt") +
           " holds no certificate Ondrel can read. Use a PEM file (-----BEGIN CERTIFICATE-----) or a DER certificate."},
  };
  for (const auto& [o, message] : cases) EXPECT_EQ(error_of(o), message);
}

TEST_F(CertificateFixture, FilesOverOneMegabyteAreRefused) {
  const std::string big = at("big.pem");
  {
    std::ofstream out(big, std::ios::binary);
    out << std::string(kMaxCertificateFileBytes, 'a');
  }
  auto exact = read_small_text_file(big, "client certificate");
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->size(), kMaxCertificateFileBytes);
  {
    std::ofstream out(big, std::ios::binary | std::ios::app);
    out << 'a';
  }
  EXPECT_EQ(error_of(options("", "", big)),
            "Ondrel could not read the CA certificate file " + big + ": larger than 1 MB, so not a certificate file.");
}

TEST(ExpandHomePath, HomeFolderForms) {
  const char* saved = std::getenv("HOME");
  const std::string old = saved ? saved : "";
  ::setenv("HOME", "/home/u", 1);
  EXPECT_EQ(expand_home_path("~"), "/home/u");
  EXPECT_EQ(expand_home_path("~/certs/a.pem"), "/home/u/certs/a.pem");
  EXPECT_EQ(expand_home_path("~\\a.pem"), "/home/u/a.pem");
  EXPECT_EQ(expand_home_path("/x/%d/y"), "/x//home/u/y");
  EXPECT_EQ(expand_home_path("~other/a"), "~other/a");
  if (saved) {
    ::setenv("HOME", old.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
}

using SavedVariable = ondrel::testing::ScopedEnv;

TEST(ExpandHomePath, UserProfileOnlyWhenHomeIsUnset) {
  SavedVariable home("HOME");
  SavedVariable profile("USERPROFILE");
  ::setenv("USERPROFILE", "/profiles/u", 1);
  ::unsetenv("HOME");
  EXPECT_EQ(expand_home_path("~/ca.pem"), "/profiles/u/ca.pem");
  // An empty HOME is no home folder and does not fall back.
  ::setenv("HOME", "", 1);
  EXPECT_EQ(expand_home_path("~/ca.pem"), "~/ca.pem");
  ::unsetenv("USERPROFILE");
  ::unsetenv("HOME");
  EXPECT_EQ(expand_home_path("~/ca.pem"), "~/ca.pem");
}

TEST_F(CertificateFixture, APipeIsNotAFile) {
  // Opening a FIFO for reading would wait for a writer forever.
  const std::string fifo = at("ca.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto read = read_small_text_file(fifo, "CA certificate file");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message(), "Ondrel could not read the CA certificate file " + fifo + ": not a file.");
}

}  // namespace
}  // namespace ondrel::connection_security
