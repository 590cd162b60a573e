// MD5 and SCRAM-SHA-256 answers against values computed independently (RFC 7677's example and a
// separate implementation), and the start-up machine's handling of each authentication path.
#include <gtest/gtest.h>

#include <string>

#include "pgwire/auth.hpp"
#include "pgwire/frontend.hpp"
#include "pgwire/startup.hpp"
#include "wire_bytes.hpp"

namespace pgwire {
namespace {

using test::be32;
using test::cstr;
using test::msg;

constexpr std::string_view client_nonce = "rOprNGfwEbeRWgbNEkqO";
constexpr std::string_view server_first =
    "r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=4096";

TEST(PgwireAuth, Md5AnswerMatchesTheServersFormula) {
  EXPECT_EQ(md5_password_answer("alice", "secret", "\x01\x02\x03\x04"), "md598a0412b9c31436fc53776e863350083");
}

TEST(PgwireAuth, Base64RoundTripsAndRefusesBadInput) {
  for (const std::string& s : {std::string(), std::string("a"), std::string("ab"), std::string("abc"), std::string("abcd"), std::string("\0\xff\x10", 3)}) {
    auto back = base64_decode(base64_encode(s));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, s);
  }
  struct Bad {
    const char* text;
    const char* error;
  };
  const Bad bad[] = {
      {"abc", "invalid base64: length is not a multiple of 4"},
      {"a===", "invalid base64: padding out of place"},
      {"ab==abcd", "invalid base64: padding out of place"},
      {"ab=c", "invalid base64: data after padding"},
      {"ab!c", "invalid base64: not a base64 character"},
  };
  for (const auto& b : bad) {
    auto decoded = base64_decode(b.text);
    ASSERT_FALSE(decoded) << b.text;
    EXPECT_EQ(decoded.error().text, b.error) << b.text;
  }
}

TEST(PgwireAuth, SaslprepPreparesPasswordsAsTheServerStoresThem) {
  struct Case {
    const char* what;
    std::string password;
    std::string prepared;
  };
  const Case cases[] = {
      {"ASCII stays", "pencil", "pencil"},
      {"soft hyphen maps to nothing", "I\xC2\xADX", "IX"},
      {"no-break space maps to a space", "a\xC2\xA0" "b\xC3\xA9", "a b\xC3\xA9"},
      {"roman numeral nine normalises to IX", "\xE2\x85\xA8", "IX"},
      {"combining acute composes", "e\xCC\x81", "\xC3\xA9"},
      {"sharp s stays", "\xC3\x9F", "\xC3\x9F"},
      // The rest cannot be prepared; the bytes are used as they are, as the server does.
      {"invalid UTF-8", "\xC3(", "\xC3("},
      {"prohibited control character", "\xC3\xA9\x07", "\xC3\xA9\x07"},
      {"unassigned code point (U+0221)", "\xC8\xA1", "\xC8\xA1"},
      {"mixed directions", "\xD7\x90" "a", "\xD7\x90" "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(saslprep_password(c.password), c.prepared) << c.what;
}

TEST(PgwireAuth, ScramFollowsTheRfcExample) {
  ScramClient client("pencil", "", false, std::string(client_nonce), "user");
  EXPECT_EQ(client.client_first(), "n,,n=user,r=rOprNGfwEbeRWgbNEkqO");
  auto final_message = client.client_final(server_first);
  ASSERT_TRUE(final_message);
  EXPECT_EQ(*final_message,
            "c=biws,r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0,p=dHzbZapWIk4jUhN+Ute9ytag9zjfMHgsqmmiz7AndVQ=");
  EXPECT_TRUE(client.verify_server_final("v=6rriTRBi23WpRR/wtup+mMhUZUn/dB5nLTJRsjl95G4="));
}

TEST(PgwireAuth, ScramRefusesAForgedOrHostileServer) {
  struct Case {
    const char* what;
    std::string server_first;
    std::string server_final;
    const char* error;
  };
  const Case cases[] = {
      {"nonce not extending ours", "r=other,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=4096", "",
       "the server's SCRAM nonce does not extend ours"},
      {"nonce equal to ours", "r=rOprNGfwEbeRWgbNEkqO,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=4096", "",
       "the server's SCRAM nonce does not extend ours"},
      {"iterations not a number", "r=rOprNGfwEbeRWgbNEkqOx,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=4k", "",
       "invalid SCRAM iteration count: not a number"},
      {"zero iterations", "r=rOprNGfwEbeRWgbNEkqOx,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=0", "",
       "invalid SCRAM iteration count: out of range"},
      {"huge iterations", "r=rOprNGfwEbeRWgbNEkqOx,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=2000000000", "",
       "invalid SCRAM iteration count: out of range"},
      {"bad salt", "r=rOprNGfwEbeRWgbNEkqOx,s=!!!!,i=4096", "",
       "invalid SCRAM salt: invalid base64: not a base64 character"},
      {"no salt", "r=rOprNGfwEbeRWgbNEkqOx,i=4096", "", "invalid SCRAM salt: empty"},
      {"mandatory extension", "m=ext,r=rOprNGfwEbeRWgbNEkqOx,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=4096", "",
       "unsupported SCRAM extension"},
      {"wrong signature", std::string(server_first), "v=AAAATRBi23WpRR/wtup+mMhUZUn/dB5nLTJRsjl95G4=",
       "the server's SCRAM signature is wrong"},
      {"server error", std::string(server_first), "e=invalid-proof",
       "the server refused the SCRAM exchange: invalid-proof"},
      {"signature not base64", std::string(server_first), "v=!!!!", "the server's SCRAM signature is not base64"},
  };
  for (const auto& c : cases) {
    ScramClient client("pencil", "", false, std::string(client_nonce), "user");
    auto final_message = client.client_final(c.server_first);
    if (c.server_final.empty()) {
      ASSERT_FALSE(final_message) << c.what;
      EXPECT_EQ(final_message.error().text, c.error) << c.what;
      continue;
    }
    ASSERT_TRUE(final_message) << c.what;
    auto verified = client.verify_server_final(c.server_final);
    ASSERT_FALSE(verified) << c.what;
    EXPECT_EQ(verified.error().kind, ErrorKind::authentication) << c.what;
    EXPECT_EQ(verified.error().text, c.error) << c.what;
  }
}

// Feeds server messages to a start-up machine and collects what it sends back.
struct Script {
  StartupMachine machine;
  std::string sent;

  explicit Script(StartupOptions options) : machine(std::move(options)) {
    auto first = machine.start();
    EXPECT_TRUE(first);
    if (first) sent = *first;
  }
  Result<std::string> feed(const std::string& bytes) {
    std::string_view rest = bytes;
    std::string out;
    while (!rest.empty()) {
      auto frame = next_frame(rest);
      if (!frame || !*frame) return fail(ErrorKind::protocol, "bad test bytes");
      rest.remove_prefix((*frame)->size());
      auto reply = machine.on_frame(**frame);
      if (!reply) return reply;
      out += *reply;
    }
    return out;
  }
};

std::string auth(std::int32_t code, const std::string& data = {}) { return msg('R', be32(code) + data); }
std::string ready_sequence() {
  return auth(0) + msg('S', cstr("server_version") + cstr("15.4")) + msg('S', cstr("TimeZone") + cstr("UTC")) +
         msg('K', be32(99) + be32(1234)) + msg('Z', "I");
}

StartupOptions options(std::optional<std::string> password, std::string binding = {}) {
  StartupOptions o;
  o.user = "alice";
  o.database = "shop";
  o.application_name = "Ondrel";
  o.password = std::move(password);
  o.channel_binding = std::move(binding);
  o.tls_active = !o.channel_binding.empty();
  o.scram_nonce = std::string(client_nonce);
  return o;
}

TEST(PgwireStartup, TrustLoginKeepsParametersAndBackendKey) {
  Script s(options(std::nullopt));
  auto reply = s.feed(ready_sequence());
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->empty());
  ASSERT_TRUE(s.machine.ready());
  EXPECT_EQ(s.machine.backend_key().process_id, 99);
  EXPECT_EQ(s.machine.backend_key().secret_key, 1234);
  EXPECT_EQ(s.machine.parameters().size(), 2u);
}

TEST(PgwireStartup, CleartextAndMd5SendThePasswordMessage) {
  {
    Script s(options("secret"));
    auto reply = s.feed(auth(3));
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, msg('p', cstr("secret")));
    ASSERT_TRUE(s.feed(ready_sequence()));
    EXPECT_TRUE(s.machine.ready());
  }
  {
    Script s(options("secret"));
    auto reply = s.feed(auth(5, "\x01\x02\x03\x04"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, msg('p', cstr("md598a0412b9c31436fc53776e863350083")));
  }
}

TEST(PgwireStartup, ScramWithAndWithoutChannelBinding) {
  struct Case {
    std::string binding;
    const char* mechanisms;
    std::string mechanism;
    std::string gs2;
    std::string client_final;
    std::string server_final;
  };
  std::string binding;
  for (int i = 0; i < 32; ++i) binding.push_back(static_cast<char>(i));
  const Case cases[] = {
      {"", "SCRAM-SHA-256", "SCRAM-SHA-256", "n,,",
       "c=biws,r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0,p=qvT2SWdEH5Q06albL+hjSYuUhCG7VndFyzIb7CK4n9k=",
       "v=3HO6Qt1M4MKJrmlKaoOqLAI0/0TV0HZe7J9H3MBtSOg="},
      {binding, "SCRAM-SHA-256-PLUS", "SCRAM-SHA-256-PLUS", "p=tls-server-end-point,,",
       "c=cD10bHMtc2VydmVyLWVuZC1wb2ludCwsAAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=,r=rOprNGfwEbeRWgbNEkqO%"
       "hvYDpWUa2RaTCAfuxFIlj)hNlF$k0,p=Q8h71kjaoMzNI7dPksDrhRE/5mTUObF0fUHVIgBOWQg=",
       "v=ykwoqH8mLqO5AQCeuwwf6lsj9f8zyJZT/CcvAbN4Ssc="},
  };
  for (const auto& c : cases) {
    Script s(options("pencil", c.binding));
    std::string list = std::string(c.mechanisms) + '\0' + "SCRAM-SHA-256" + '\0' + '\0';
    auto first = s.feed(auth(10, list));
    ASSERT_TRUE(first) << c.mechanism;
    const std::string client_first = c.gs2 + "n=,r=" + std::string(client_nonce);
    EXPECT_EQ(*first, msg('p', cstr(c.mechanism) + be32(static_cast<std::int32_t>(client_first.size())) + client_first));
    auto second = s.feed(auth(11, std::string(server_first)));
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, msg('p', c.client_final));
    auto done = s.feed(auth(12, c.server_final) + ready_sequence());
    ASSERT_TRUE(done) << done.error().text;
    EXPECT_TRUE(s.machine.ready());
  }
}

TEST(PgwireStartup, RefusesUnsafeOrBrokenExchanges) {
  struct Case {
    const char* what;
    std::optional<std::string> password;
    std::string server;
    ErrorKind kind;
    const char* error;
  };
  const Case cases[] = {
      {"password asked without one", std::nullopt, auth(3), ErrorKind::password_missing,
       "the server asks for a password and none was given"},
      {"unsupported method (GSS)", "pw", auth(7), ErrorKind::authentication,
       "the server asks for an authentication method this client does not support"},
      {"no usable SASL mechanism", "pw", auth(10, std::string("OTHER\0\0", 7)), ErrorKind::authentication,
       "the server offers no SASL mechanism this client supports"},
      {"mechanism without its NUL", "pw", auth(10, "SCRAM-SHA-256"), ErrorKind::protocol,
       "malformed SASL mechanism list"},
      {"SCRAM ended early by AuthenticationOk", "pencil",
       auth(10, std::string("SCRAM-SHA-256\0\0", 15)) + auth(11, std::string(server_first)) + auth(0),
       ErrorKind::authentication, "the server ended SCRAM authentication early"},
      {"wrong server signature", "pencil",
       auth(10, std::string("SCRAM-SHA-256\0\0", 15)) + auth(11, std::string(server_first)) +
           auth(12, "v=ykwoqH8mLqO5AQCeuwwf6lsj9f8zyJZT/CcvAbN4Ssc="),
       ErrorKind::authentication, "the server's SCRAM signature is wrong"},
      {"SASL continue before SASL", "pw", auth(11, "r=x"), ErrorKind::protocol, "authentication message out of order"},
      {"rows during start-up", std::nullopt, auth(0) + msg('D', std::string("\0\0", 2)), ErrorKind::protocol,
       "unexpected message during start-up"},
      {"server rejects the login", "pw",
       msg('E', std::string("SFATAL\0C28P01\0Mpassword authentication failed\0\0", 47)), ErrorKind::server,
       "password authentication failed"},
  };
  for (const auto& c : cases) {
    Script s(options(c.password));
    auto reply = s.feed(c.server);
    ASSERT_FALSE(reply) << c.what;
    EXPECT_EQ(reply.error().kind, c.kind) << c.what << ": " << reply.error().text;
    EXPECT_EQ(reply.error().text, c.error) << c.what;
  }
}

}  // namespace
}  // namespace pgwire

namespace pgwire {
namespace {

TEST(PgwireAuth, WipeClearsTheWholeBuffer) {
  std::string secret = "hunter2-hunter2-hunter2-hunter2";
  secret.clear();  // a cleared string still holds the bytes
  const char* data = secret.data();
  wipe(secret);
  EXPECT_TRUE(secret.empty());
  EXPECT_EQ(std::string_view(data, 7).find("hunter2"), std::string_view::npos);
}

}  // namespace
}  // namespace pgwire
