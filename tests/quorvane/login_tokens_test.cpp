#include <gtest/gtest.h>

#include "support/tds/hex.hpp"
#include "quorvane/tds/token_reader.hpp"

namespace quorvane {
namespace {

using test::hex;
using test::u16hex;
using K = TdsReceivedToken::Kind;

DecodedResponse run(const Bytes& bytes, TdsContext* ctx_in = nullptr) {
  TdsContext local;
  return decode_response(ctx_in != nullptr ? *ctx_in : local, bytes);
}
DecodedResponse run(const std::string& text, TdsContext* ctx_in = nullptr) { return run(hex(text), ctx_in); }
std::string error_text(const DecodedResponse& r) { return r.error ? r.error->message : std::string("<no error>"); }

// LOGINACK for "SQL" 7.2 with program version 0x10000FA0.
const char* kLoginAck72 = "AD 10 00 01 72 09 00 02 03 53 00 51 00 4C 00 A0 0F 00 10";

TEST(TokenLoginAck, DecodesAndSetsTheConnectionVersion) {
  TdsContext ctx;
  auto r = run(std::string(kLoginAck72) + " FD 00 00 00 00 00 00 00 00 00 00 00 00", &ctx);
  ASSERT_EQ(r.tokens.size(), 2u) << error_text(r);
  const auto& ack = r.tokens[0].as<TokenLoginAck>();
  EXPECT_EQ(ack.interface, 1);
  EXPECT_EQ(ack.tds_version, 0x72090002u);
  EXPECT_EQ(ack.prog_name, "SQL");
  EXPECT_EQ(ack.version, 0x10000FA0u);
  EXPECT_EQ(ack.fmt(), "SQL version 268439456");
  EXPECT_EQ(ctx.tds_version, 0x72090002u);
  // The DONE after it already reads the 8-byte row count of 7.2.
  EXPECT_EQ(r.tokens[1].kind, K::Done);

  // Extra bytes after the program version are ignored.
  r = run("AD 13 00 01 74 00 00 04 03 53 00 51 00 4C 00 A0 0F 00 10 AA BB CC");
  ASSERT_EQ(r.tokens.size(), 1u) << error_text(r);
  EXPECT_EQ(r.tokens[0].as<TokenLoginAck>().tds_version, kTds74);
}

TEST(TokenLoginAck, Failures) {
  struct Case {
    const char* bytes;
    const char* error;
    bool eof;
  };
  const Case cases[] = {
      {"AD 04 00 01 74 00 00", "Login ACK: token length shorter than fixed header", false},
      {"AD 00 00", "Login ACK: token length shorter than fixed header", false},
      {"AD 11 00 01 04 00 00 74 03 53 00 51 00 4C 00 A0 0F 00 10", "Login ACK: Invalid TDS version", false},
      {"AD 0C 00 01 74 00 00 04 03 53 00 51 00 4C 00", "Login ACK: token ends before the server version", true},
      {"AD 09 00 01 74 00 00 04 03 53 00 51", "Login ACK: ProgName extends past the token", true},
      {"AD 05 00 01 74 00 00 04", "Login ACK: token ends before ProgName", true},
      {"AD 0C 00 01 74 00 00 04 01 00 D8 A0 0F 00 10", "Login ACK: ProgName is not valid UTF-16", false},
      {"AD 11 00 01 74 00 00 04 03 53 00", "failed to fill whole buffer", true},  // body cut off
  };
  for (const auto& c : cases) {
    TdsContext ctx;
    ctx.tds_version = 0x71000001;
    auto r = run(c.bytes, &ctx);
    ASSERT_TRUE(r.error) << c.bytes;
    EXPECT_EQ(r.error->message, c.error) << c.bytes;
    EXPECT_EQ(r.error->is_eof(), c.eof) << c.bytes;
    EXPECT_EQ(ctx.tds_version, 0x71000001u) << "a failed LOGINACK must leave the version alone: " << c.bytes;
  }
}

TEST(TokenLoginAck, LengthFourConsumesItsBodyBeforeFailing) {
  TdsContext ctx;
  TdsTokenReader reader(ctx);
  // Only 3 of the 4 body bytes: the reader must wait for the fourth, not fail early.
  auto step = reader.next(hex("AD 04 00 01 74 00"), false);
  EXPECT_EQ(step.kind, TdsTokenReader::Step::Kind::NeedMore);
  EXPECT_EQ(step.needed, 7u);
}

TEST(TokenSspi, BlobIsTheWholeBody) {
  auto r = run("ED 00 00 ED 03 00 01 02 03");
  ASSERT_EQ(r.tokens.size(), 2u) << error_text(r);
  EXPECT_TRUE(r.tokens[0].as<TokenSspi>().blob.empty());
  EXPECT_EQ(r.tokens[1].as<TokenSspi>().blob, (Bytes{1, 2, 3}));
  EXPECT_TRUE(run("ED 05 00 01 02").error->is_eof());
}

TEST(TokenFeatureExtAck, Cases) {
  auto r = run("AE FF");
  ASSERT_EQ(r.tokens.size(), 1u) << error_text(r);
  EXPECT_TRUE(r.tokens[0].as<TokenFeatureExtAck>().features.empty());

  r = run("AE 02 00 00 00 00 FF");
  ASSERT_EQ(r.tokens.size(), 1u) << error_text(r);
  ASSERT_EQ(r.tokens[0].as<TokenFeatureExtAck>().features.size(), 1u);
  EXPECT_FALSE(r.tokens[0].as<TokenFeatureExtAck>().features[0].nonce);

  Bytes with_nonce = hex("AE 02 20 00 00 00");
  for (int i = 0; i < 32; ++i) with_nonce.push_back(static_cast<std::uint8_t>(i));
  with_nonce.push_back(0xFF);
  r = run(with_nonce);
  ASSERT_EQ(r.tokens.size(), 1u) << error_text(r);
  EXPECT_EQ(r.tokens[0].as<TokenFeatureExtAck>().features[0].nonce->size(), 32u);
  EXPECT_EQ((*r.tokens[0].as<TokenFeatureExtAck>().features[0].nonce)[31], 31);

  EXPECT_EQ(error_text(run("AE 02 10 00 00 00")), "invalid Feature_Ext_Ack token: invalid data length 16");
  EXPECT_EQ(error_text(run("AE 0A 01 00 00 00 01 FF")), "unsupported feature 10");
  EXPECT_TRUE(run("AE 02 00 00 00 00").error->is_eof());  // no terminator
}

// A FEDAUTHINFO body: option count, 9-byte entries, then data; offsets from the body start.
Bytes fed_auth_body(const std::vector<std::pair<std::uint8_t, Bytes>>& options) {
  Bytes body;
  put_u32(body, static_cast<std::uint32_t>(options.size()));
  std::uint32_t offset = static_cast<std::uint32_t>(4 + 9 * options.size());
  for (const auto& [id, data] : options) {
    put_u8(body, id);
    put_u32(body, static_cast<std::uint32_t>(data.size()));
    put_u32(body, offset);
    offset += static_cast<std::uint32_t>(data.size());
  }
  for (const auto& o : options) put_bytes(body, o.second);
  return body;
}
Bytes fed_auth_token(const Bytes& body) {
  Bytes t{0xEE};
  put_u32(t, static_cast<std::uint32_t>(body.size()));
  put_bytes(t, body);
  return t;
}

TEST(TokenFedAuthInfo, OptionsAndLaterOptionWins) {
  auto r = run(fed_auth_token(fed_auth_body(
      {{1, hex(u16hex("https://a"))}, {2, hex(u16hex("spn"))}, {3, hex(u16hex("x"))}, {1, hex(u16hex("https://b"))}})));
  ASSERT_EQ(r.tokens.size(), 1u) << error_text(r);
  const auto& info = r.tokens[0].as<TokenFedAuthInfo>();
  EXPECT_EQ(info.sts_url, "https://b");
  EXPECT_EQ(info.spn, "spn");
  EXPECT_EQ(info.fmt(), "TokenFedAuthInfo { sts_url: Some(\"https://b\"), spn: Some(\"spn\") }");
}

TEST(TokenFedAuthInfo, Failures) {
  EXPECT_EQ(error_text(run(hex("EE 01 00 00 01"))), "FEDAUTHINFO token length 16777217 exceeds the maximum");
  // Exactly the cap is accepted as a length (the body then runs out).
  EXPECT_TRUE(run(hex("EE 00 00 00 01 00")).error->is_eof());

  Bytes count_only;
  put_u32(count_only, 1);
  EXPECT_EQ(TokenFedAuthInfo::parse(count_only).error().message, "FEDAUTHINFO token truncated while reading an option id");
  Bytes twelve = count_only;
  twelve.resize(12, 0);
  EXPECT_EQ(TokenFedAuthInfo::parse(twelve).error().message, "FEDAUTHINFO token truncated while reading a DWORD");
  EXPECT_EQ(TokenFedAuthInfo::parse(hex("01 00")).error().message, "FEDAUTHINFO token truncated while reading a DWORD");

  auto odd = fed_auth_body({{1, hex("61 00 62 00 63")}});
  EXPECT_EQ(error_text(run(fed_auth_token(odd))), "FEDAUTHINFO token data is not valid UTF-16");
  auto bad = fed_auth_body({{2, hex("00 D8")}});
  EXPECT_EQ(error_text(run(fed_auth_token(bad))), "FEDAUTHINFO token data is not valid UTF-16");
  auto out = fed_auth_body({{1, hex("61 00")}});
  set_u32(out, 9, 0xFFFFFFFF);  // offset near the top of u32 must not wrap around
  EXPECT_EQ(error_text(run(fed_auth_token(out))), "FEDAUTHINFO token data offset out of bounds");
}

TEST(TokenSessionState, EntriesAndFailures) {
  auto r = run("E4 05 00 00 00 07 00 00 00 01");
  ASSERT_EQ(r.tokens.size(), 1u) << error_text(r);
  const auto& s = r.tokens[0].as<TokenSessionState>();
  EXPECT_EQ(s.seq_no, 7u);
  EXPECT_TRUE(s.states.empty());
  EXPECT_EQ(s.fmt(), "SessionState seq_no=7 recoverable=true states=0");

  Bytes big = hex("E4 00 00 00 00  01 00 00 00 00  09 FF 2C 01 00 00");
  big.resize(big.size() + 300, 0x5A);
  set_u32(big, 1, static_cast<std::uint32_t>(big.size() - 5));
  r = run(big);
  ASSERT_EQ(r.tokens.size(), 1u) << error_text(r);
  ASSERT_EQ(r.tokens[0].as<TokenSessionState>().states.size(), 1u);
  EXPECT_EQ(r.tokens[0].as<TokenSessionState>().states[0].id, 9);
  EXPECT_EQ(r.tokens[0].as<TokenSessionState>().states[0].value.size(), 300u);

  EXPECT_EQ(error_text(run("E4 0B 00 00 00 01 00 00 00 00 02 0A 01 02 03 04")),
            "SESSIONSTATE entry length 10 exceeds the 4 bytes remaining in the token");
  EXPECT_EQ(error_text(run("E4 04 00 00 00 01 00 00 00")), "SESSIONSTATE token too short to contain SeqNo and Status");
  EXPECT_EQ(error_text(run("E4 01 00 00 01")), "SESSIONSTATE token length 16777217 exceeds the maximum");
  EXPECT_TRUE(run("E4 06 00 00 00 01 00 00 00 00 02").error->is_eof());
  EXPECT_EQ(error_text(run("E4 06 00 00 00 01 00 00 00 00 02")), "SESSIONSTATE entry header extends past the token");
  EXPECT_TRUE(run("E4 09 00 00 00 01 00 00 00 00 02 FF 01 00").error->is_eof());
  EXPECT_EQ(error_text(run("E4 09 00 00 00 01 00 00 00 00 02 FF 01 00")),
            "SESSIONSTATE entry length extends past the token");
}

}  // namespace
}  // namespace quorvane
