#include <gtest/gtest.h>

#include "support/tds/hex.hpp"
#include "quorvane/tds/login7.hpp"
#include "quorvane/tds/prelogin.hpp"

namespace quorvane {
namespace {

using test::hex;
using test::to_hex;

std::uint16_t le16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }

TEST(ClientVersion, PacksOnePartPerByte) {
  EXPECT_EQ(pack_client_version("0.13.0"), 0x0D00u);
  EXPECT_EQ(pack_client_version("1.2.3"), 0x030201u);
  EXPECT_EQ(pack_client_version("+1.x.3"), 0x030001u);
  EXPECT_EQ(pack_client_version("1.2.3.4.5.6.7"), 0x0504030201ull);  // the sixth part "6.7" is no number
}

TEST(TdsPrelogin, DefaultPayloadGolden) {
  Bytes out;
  ASSERT_TRUE(TdsPrelogin::make().encode(out));
  EXPECT_EQ(to_hex(out),
            "00 00 1A 00 06 01 00 20 00 01 02 00 21 00 01 03 00 22 00 04 04 00 26 00 01 FF "
            "00 00 0D 00 00 00 02 00 00 00 00 00 00");
}

TEST(TdsPrelogin, StrictIsSentAsRequiredAndOptionalOptions) {
  auto p = TdsPrelogin::make();
  p.encryption = TdsEncryptionLevel::Strict;
  p.instance_name = "SQLEXPRESS";
  p.fed_auth_required = true;
  p.trace_id = TdsTraceId{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 7};
  Bytes out;
  ASSERT_TRUE(p.encode(out));
  auto back = TdsPrelogin::decode(out);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(back->encryption, TdsEncryptionLevel::Required);
  EXPECT_EQ(back->instance_name, "SQLEXPRESS");
  EXPECT_TRUE(back->fed_auth_required);
  ASSERT_TRUE(back->trace_id);
  EXPECT_EQ(back->trace_id->activity_id, p.trace_id->activity_id);
  EXPECT_EQ(back->trace_id->sequence, 7u);
  // The GUID goes out with its first four bytes reversed.
  const std::size_t trace_at = 7 * 5 + 1 + 6 + 1 + 11 + 4 + 1;
  EXPECT_EQ(out[trace_at], 3);
  EXPECT_EQ(out[trace_at + 3], 0);
}

TEST(TdsPrelogin, DecodeCases) {
  struct Case {
    const char* bytes;
    const char* error;  // nullptr: decodes
  };
  const Case cases[] = {
      {"01 00 06 00 01 FF 80", "invalid encryption value: 128"},
      {"03 00 06 00 02 FF 00 00", "prelogin: invalid threadid length: 2"},
      {"08 00 06 00 01 FF 00", "unsupported prelogin token: 8"},
      {"01 00 06 00 01 03", "failed to fill whole buffer"},  // no 0xFF
      {"01 00 06 00 01 FF", "failed to fill whole buffer"},  // data past the end
      {"02 00 06 00 03 FF 41 42", "failed to fill whole buffer"},  // INSTOPT without its 0x00
      {"00 00 10 00 06 FF", "PRELOGIN option offset 16 is beyond the message"},
      {"03 00 06 00 00 FF", nullptr},
  };
  for (const auto& c : cases) {
    auto r = TdsPrelogin::decode(hex(c.bytes));
    if (c.error == nullptr) {
      EXPECT_TRUE(r) << c.bytes;
    } else {
      ASSERT_FALSE(r) << c.bytes;
      EXPECT_EQ(r.error().message, c.error) << c.bytes;
    }
  }
  auto r = TdsPrelogin::decode(hex("01 00 0B 00 01 02 00 0C 00 01 FF 01 00"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->encryption, TdsEncryptionLevel::On);
  EXPECT_FALSE(r->instance_name);
  EXPECT_EQ(r->version, 0x0D00u);  // the server left VERSION out: the client's own stays

  r = TdsPrelogin::decode(hex("02 00 06 00 03 FF 01 41 00"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->instance_name, std::string("\x01" "A"));
  r = TdsPrelogin::decode(hex("02 00 06 00 03 FF 41 FF 00"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->instance_name, std::string("A\xEF\xBF\xBD"));  // invalid UTF-8 replaced
  // The same option twice: the later one wins.
  r = TdsPrelogin::decode(hex("01 00 0B 00 01 01 00 0C 00 01 FF 00 03"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->encryption, TdsEncryptionLevel::Required);
}

TEST(TdsLogin, SlotLayoutGolden) {
  auto login = TdsLogin::make();
  login.host_name = "abc";
  login.user_name = "sa";
  ASSERT_EQ(login.encoded_len(), 120u);
  auto out = login.encode();
  ASSERT_TRUE(out);
  ASSERT_EQ(out->size(), 120u);
  EXPECT_EQ(out->capacity(), 120u);
  EXPECT_EQ(to_hex(Bytes(out->begin(), out->begin() + 36)),
            "78 00 00 00 04 00 00 74 00 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 60 03 00 08 "
            "00 00 00 00 00 00 00 00");
  const std::pair<std::size_t, std::pair<int, int>> slots[] = {
      {36, {94, 3}}, {40, {100, 2}}, {44, {104, 0}}, {48, {104, 8}}, {52, {120, 0}}, {56, {120, 0}},
      {60, {120, 0}}, {64, {120, 0}}, {68, {120, 0}}, {78, {120, 0}}, {82, {120, 0}}, {86, {120, 0}},
  };
  for (const auto& [at, v] : slots) {
    EXPECT_EQ(le16(*out, at), v.first) << at;
    EXPECT_EQ(le16(*out, at + 2), v.second) << at;
  }
  EXPECT_EQ(to_hex(Bytes(out->begin() + 72, out->begin() + 78)), "00 00 00 00 2A 00");
  EXPECT_EQ(to_hex(Bytes(out->begin() + 94, out->begin() + 104)), "61 00 62 00 63 00 73 00 61 00");
}

TEST(TdsLogin, PasswordIsObfuscatedInPlace) {
  auto login = TdsLogin::make();
  login.set_password("Ab");
  auto out = login.encode();
  ASSERT_TRUE(out);
  const std::size_t at = le16(*out, 44);
  ASSERT_EQ(le16(*out, 46), 2);
  // 'A' 0x41 -> 0x14 ^ 0xA5 = 0xB1; 0x00 -> 0xA5; 'b' 0x62 -> 0x26 ^ 0xA5 = 0x83.
  EXPECT_EQ(to_hex(Bytes(out->begin() + at, out->begin() + at + 4)), "B1 A5 83 A5");
}

TEST(TdsLogin, FlagsAndFedAuthExtension) {
  auto login = TdsLogin::make();
  login.set_fed_auth_token("tok", false, std::nullopt);
  login.set_integrated_security(Bytes{1, 2});
  login.set_readonly(true);
  EXPECT_EQ(login.option_flags_3, 0x18);
  EXPECT_EQ(login.option_flags_2, 0x83);
  EXPECT_EQ(login.type_flags, 0x20);
  login.set_integrated_security(std::nullopt);
  EXPECT_EQ(login.option_flags_2, 0x03);
  login.type_flags = 0xFF;
  login.set_readonly(false);
  EXPECT_EQ(login.type_flags, 0x11);
  login.type_flags = 0;

  const std::size_t base = 94 + 16;  // application name only
  ASSERT_EQ(login.encoded_len(), base + 15 + 6);
  auto out = login.encode();
  ASSERT_TRUE(out);
  EXPECT_EQ(le16(*out, 56), base);
  EXPECT_EQ(le16(*out, 58), 4);
  EXPECT_EQ(to_hex(Bytes(out->begin() + static_cast<long>(base), out->end())),
            "72 00 00 00 02 0B 00 00 00 02 06 00 00 00 74 00 6F 00 6B 00 FF");

  auto echo = TdsLogin::make();
  std::array<std::uint8_t, 32> nonce{};
  nonce.fill(0xEE);
  echo.set_fed_auth_token("tok", true, nonce);
  out = echo.encode();
  ASSERT_TRUE(out);
  EXPECT_EQ(out->size(), base + 15 + 6 + 32);
  EXPECT_EQ((*out)[base + 5], 0x2B);   // data length 11 + 32
  EXPECT_EQ((*out)[base + 9], 0x03);   // security token with the echo flag
  EXPECT_EQ(out->back(), 0xFF);
  EXPECT_EQ((*out)[out->size() - 2], 0xEE);
}

TEST(TdsLogin, SspiDataFollowsTheDatabase) {
  auto login = TdsLogin::make();
  login.database = "db";
  login.set_integrated_security(Bytes{0x4E, 0x54});
  auto out = login.encode();
  ASSERT_TRUE(out);
  EXPECT_EQ(le16(*out, 78), 94 + 16 + 4);
  EXPECT_EQ(le16(*out, 80), 2);
  EXPECT_EQ(out->back(), 0x54);
}

TEST(TdsLogin, RefusesInvalidTextAndOversizedMessages) {
  auto bad = TdsLogin::make();
  bad.user_name = "\xFF";
  EXPECT_FALSE(bad.encode());
  auto huge = TdsLogin::make();
  huge.database.assign(40000, 'x');
  auto r = huge.encode();
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message.find("exceeds 65535"), std::string::npos);
}

TEST(TdsLogin, EncodeLoginAppends) {
  auto login = TdsLogin::make();
  Bytes out{9};
  ASSERT_TRUE(encode_login(login, out));
  EXPECT_EQ(out.size(), 1u + 94 + 16);
  EXPECT_EQ(out[1], 94 + 16);
}

}  // namespace
}  // namespace quorvane
