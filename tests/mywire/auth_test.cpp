// The authentication answers, checked the way a server checks them, and the login state machine's
// rules on what it sends and what it refuses.

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include "auth_support.hpp"
#include "mywire/auth.hpp"
#include "mywire/login.hpp"
#include "mywire/protocol.hpp"
#include "wire_bytes.hpp"

namespace mywire::test {
namespace {

const std::string scramble = "0123456789abcdefghij";

TEST(Auth, NativeAndCachingSha2AnswersPassTheServersCheck) {
  for (const std::string& password : {std::string("secret"), std::string("pässwörd with spaces"), std::string(200, 'x')}) {
    EXPECT_TRUE(native_answer_matches(native_password_answer(password, scramble), password, scramble));
    EXPECT_FALSE(native_answer_matches(native_password_answer(password, scramble), password + "!", scramble));
    EXPECT_TRUE(caching_sha2_answer_matches(caching_sha2_answer(password, scramble), password, scramble));
    EXPECT_FALSE(caching_sha2_answer_matches(caching_sha2_answer(password, scramble), password, "another scramble...."));
  }
  EXPECT_EQ(native_password_answer("", scramble), "");
  EXPECT_EQ(caching_sha2_answer("", scramble), "");
}

TEST(Auth, RsaAnswerDecryptsToThePasswordWithItsNul) {
  const auto key = RsaKey::make();
  auto answer = rsa_password_answer("hunter2", scramble, key.public_pem);
  ASSERT_TRUE(answer) << answer.error().text;
  EXPECT_EQ(answer->size(), 256u);
  EXPECT_EQ(key.decrypt(*answer, scramble), std::string("hunter2") + '\0');
  auto bad = rsa_password_answer("hunter2", scramble, "-----BEGIN PUBLIC KEY-----\nnot a key\n-----END PUBLIC KEY-----\n");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text, "the server's RSA public key could not be read");
}

// With a 32-byte password, MariaDB's method is standard Ed25519 with that password as the seed, so
// OpenSSL can verify the signature.
TEST(Auth, Ed25519AnswerIsAValidSignatureOfTheScramble) {
  for (const std::string& seed : {std::string(32, 'k'), std::string("0123456789abcdef0123456789ABCDEF")}) {
    const std::string signature = ed25519_answer(seed, scramble);
    ASSERT_EQ(signature.size(), 64u);
    EVP_PKEY* key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                                 reinterpret_cast<const unsigned char*>(seed.data()), seed.size());
    ASSERT_NE(key, nullptr);
    unsigned char public_key[32];
    std::size_t len = sizeof public_key;
    EVP_PKEY_get_raw_public_key(key, public_key, &len);
    EVP_PKEY* verifier = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key, len);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, verifier);
    const int verified = EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                                          reinterpret_cast<const unsigned char*>(scramble.data()), scramble.size());
    EVP_MD_CTX_free(ctx);
    EXPECT_EQ(verified, 1);
    // Signing is deterministic, and a different message gives a different signature.
    EXPECT_EQ(ed25519_answer(seed, scramble), signature);
    EXPECT_NE(ed25519_answer(seed, "other"), signature);
    EVP_PKEY_free(key);
    EVP_PKEY_free(verifier);
  }
}

std::string greeting(std::uint32_t caps, std::string_view plugin) {
  return bytes({10}) + cstr("8.0.36") + le(5, 4) + scramble.substr(0, 8) + bytes({0}) + le(caps & 0xFFFF, 2) +
         bytes({45}) + le(2, 2) + le(caps >> 16, 2) + bytes({21}) + std::string(10, '\0') + scramble.substr(8) +
         bytes({0}) + cstr(plugin);
}
LoginOptions options(TlsMode tls, bool allow_cleartext = false, bool without_tls = false) {
  LoginOptions o;
  o.user = "u";
  o.password = "p";
  o.tls = tls;
  o.allow_cleartext = allow_cleartext;
  o.allow_cleartext_without_tls = without_tls;
  return o;
}

constexpr std::uint32_t server_caps = capability::mysql | capability::protocol_41 | capability::secure_connection |
                                      capability::plugin_auth | capability::plugin_auth_lenenc_data |
                                      capability::deprecate_eof | capability::session_track | capability::ssl |
                                      capability::connect_with_db | capability::multi_results | capability::compress;

TEST(Login, AnswersTheGreetingsMethodAndAsksForTlsFirst) {
  LoginOptions o = options(TlsMode::require);
  o.user = "ann";
  o.password = "pw";
  o.database = "shop";
  LoginMachine machine(o);
  auto first = machine.on_greeting(greeting(server_caps, "caching_sha2_password"));
  ASSERT_TRUE(first) << first.error().text;
  EXPECT_EQ(first->kind, LoginAction::Kind::start_tls);
  EXPECT_EQ(first->payload.size(), 32u);
  auto login = machine.on_tls_started();
  ASSERT_TRUE(login);
  ASSERT_EQ(login->kind, LoginAction::Kind::send);
  EXPECT_TRUE(caching_sha2_answer_matches(answer_in_login(login->payload), "pw", scramble));
  EXPECT_NE(login->payload.find(cstr("shop")), std::string::npos);
  EXPECT_NE(machine.capabilities() & capability::ssl, 0u);
  EXPECT_EQ(machine.capabilities() & capability::compress, 0u) << "compression only when asked for";

  // Full authentication over TLS sends the password itself.
  auto full = machine.on_packet(bytes({0x01, 0x04}));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->payload, std::string("pw") + '\0');
  auto done = machine.on_packet(ok_payload(0, 0, 2, 0));
  ASSERT_TRUE(done);
  EXPECT_EQ(done->kind, LoginAction::Kind::done);
}

TEST(Login, RefusesWhatWouldExposeThePassword) {
  struct Case {
    const char* name;
    LoginOptions options;
    std::uint32_t caps;
    std::string plugin;
    std::vector<std::string> packets;  // after the login message
    ErrorKind kind;
    std::string error;
  };
  const std::string switch_to_clear = bytes({0xFE}) + cstr("mysql_clear_password");
  const Case cases[] = {
      {"TLS required but not offered", options(TlsMode::require),
       server_caps & ~capability::ssl, "mysql_native_password", {}, ErrorKind::tls_refused, "the server does not offer TLS"},
      {"cleartext not allowed", options(TlsMode::disable), server_caps,
       "mysql_native_password", {switch_to_clear}, ErrorKind::authentication,
       "the server asks for the password in clear text (mysql_clear_password), which is not allowed for this connection"},
      {"cleartext allowed but no TLS", options(TlsMode::disable, true),
       server_caps, "mysql_native_password", {switch_to_clear}, ErrorKind::authentication,
       "the server asks for the password in clear text over a connection without TLS"},
      {"full authentication without TLS or key", options(TlsMode::disable),
       server_caps, "caching_sha2_password", {bytes({0x01, 0x04})}, ErrorKind::authentication,
       "the server asks for the full password, which this client sends only over TLS or encrypted with an RSA key the "
       "caller provides or allows the server to send"},
      {"unknown method", options(TlsMode::disable), server_caps,
       "mysql_native_password", {bytes({0xFE}) + cstr("dialog") + "x"}, ErrorKind::authentication,
       "the server asks for the authentication method dialog, which this client does not support"},
      {"pre-4.1 switch", options(TlsMode::disable), server_caps,
       "mysql_native_password", {bytes({0xFE})}, ErrorKind::authentication,
       "the server asks for the pre-4.1 password method, which is not supported"},
      {"access denied", options(TlsMode::disable), server_caps,
       "mysql_native_password", {err_payload(1045, "28000", "Access denied")}, ErrorKind::server, "Access denied"},
  };
  for (const auto& c : cases) {
    LoginMachine machine(c.options);
    auto action = machine.on_greeting(greeting(c.caps, c.plugin));
    for (const auto& p : c.packets) {
      if (!action) break;
      action = machine.on_packet(p);
    }
    ASSERT_FALSE(action) << c.name;
    EXPECT_EQ(action.error().kind, c.kind) << c.name;
    EXPECT_EQ(action.error().text, c.error) << c.name;
  }
}

TEST(Login, SwitchesMethodsAndUsesANewScramble) {
  LoginOptions o = options(TlsMode::disable, true, true);
  o.password = "pw";
  LoginMachine machine(o);
  ASSERT_TRUE(machine.on_greeting(greeting(server_caps, "mysql_native_password")));
  const std::string fresh = "ABCDEFGHIJKLMNOPQRST";
  auto native = machine.on_packet(bytes({0xFE}) + cstr("mysql_native_password") + cstr(fresh));
  ASSERT_TRUE(native);
  EXPECT_TRUE(native_answer_matches(native->payload, "pw", fresh));
  auto ed = machine.on_packet(bytes({0xFE}) + cstr("client_ed25519") + std::string(32, 'n'));
  ASSERT_TRUE(ed);
  EXPECT_EQ(ed->payload, ed25519_answer("pw", std::string(32, 'n')));
  auto clear = machine.on_packet(bytes({0xFE}) + cstr("mysql_clear_password"));
  ASSERT_TRUE(clear);
  EXPECT_EQ(clear->payload, std::string("pw") + '\0');
}

}  // namespace
}  // namespace mywire::test
