#include <gtest/gtest.h>

#include "support/tds/hex.hpp"
#include "quorvane/tds/token_reader.hpp"

namespace quorvane {
namespace {

using test::cat;
using test::hex;
using K = TdsReceivedToken::Kind;

// A COLMETADATA of one Intn(4) column named "a" and one NVARCHAR(20) column named "b".
const char* kMetaIntNvarchar = "81 02 00  00 00 00 00 01 00 26 04 01 61 00  00 00 00 00 01 00 E7 28 00 09 04 D0 00 34 01 62 00";

DecodedResponse run(const std::string& text, TdsContext* ctx_in = nullptr) {
  TdsContext local;
  TdsContext& ctx = ctx_in != nullptr ? *ctx_in : local;
  return decode_response(ctx, hex(text));
}

std::string error_text(const DecodedResponse& r) { return r.error ? r.error->message : std::string("<no error>"); }

TEST(TdsTokenStream, EmptyResponseEndsAtOnce) {
  auto r = run("");
  EXPECT_TRUE(r.tokens.empty());
  EXPECT_FALSE(r.error);
}

TEST(TdsTokenStream, RefusesBytesOutsideTheVocabulary) {
  EXPECT_EQ(error_text(run("01")), "invalid token type 1");
  EXPECT_EQ(error_text(run("78")), "invalid token type 78");
  EXPECT_EQ(error_text(run("A3 00 00")), "invalid token type a3");
}

TEST(TokenDone, RowCountWidthFollowsTheTdsVersion) {
  TdsContext old;
  old.tds_version = 0x71000001;
  auto r = run("FD 11 00 C1 00 05 00 00 00", &old);
  ASSERT_EQ(r.tokens.size(), 1u) << error_text(r);
  EXPECT_EQ(r.tokens[0].as<TokenDone>().done_row_count, 5u);

  r = run("FD 11 00 C1 00 05 00 00 00 00 00 00 00 FE 00 00 00 00 00 00 00 00 00 00 00 00 FF 20 00 00 00 00 00 00 00 00 00 00 00");
  ASSERT_EQ(r.tokens.size(), 3u) << error_text(r);
  EXPECT_EQ(r.tokens[0].kind, K::Done);
  EXPECT_EQ(r.tokens[1].kind, K::DoneProc);
  EXPECT_EQ(r.tokens[2].kind, K::DoneInProc);
  EXPECT_EQ(r.tokens[0].as<TokenDone>().cur_cmd, 0xC1);
  EXPECT_TRUE(r.tokens[2].as<TokenDone>().has(done_status::Attention));

  // A DONE cut short at the end of the message is an end-of-data error.
  r = run("FD 00 00 00 00 00 00");
  ASSERT_TRUE(r.error);
  EXPECT_TRUE(r.error->is_eof());
  EXPECT_EQ(r.error->message, "failed to fill whole buffer");
}

TEST(TokenDone, StatusKeepsOnlyTheNamedBits) {
  struct Case {
    std::uint16_t raw;
    std::uint16_t held;
    const char* text;
  };
  const Case cases[] = {
      {0x0011, 0x0011, "BitFlags<DoneStatus>(0b10001, More | Count)"},
      {0x0048, 0x0000, "BitFlags<DoneStatus>(0b0)"},
      {0x0208, 0x0000, "BitFlags<DoneStatus>(0b0)"},
      {0xFFFF, 0x01B7, "BitFlags<DoneStatus>(0b110110111, More | Error | Inexact | Count | Attention | RpcInBatch | SrvError)"},
  };
  for (const auto& c : cases) {
    Bytes bytes{0xFD, static_cast<std::uint8_t>(c.raw), static_cast<std::uint8_t>(c.raw >> 8)};
    bytes.resize(13, 0);
    TdsContext ctx;
    auto r = decode_response(ctx, bytes);
    ASSERT_EQ(r.tokens.size(), 1u);
    EXPECT_EQ(r.tokens[0].as<TokenDone>().status, c.held) << c.raw;
    EXPECT_EQ(done_status_text(r.tokens[0].as<TokenDone>().status), c.text);
  }
}

// ERROR token body: code 208, state 1, class 16, message "bad", server "s", proc "", line 3.
std::string error_token(const char* type = "AA") {
  const std::string body = "D0 00 00 00 01 10 03 00 " + test::u16hex("bad") + "01 " + test::u16hex("s") + "00 03 00 00 00";
  const auto n = hex(body).size();
  char len[40];
  std::snprintf(len, sizeof len, "%02zX %02zX ", n & 0xFF, n >> 8);
  return std::string(type) + " " + len + body;
}

TEST(TokenError, FirstServerErrorSurfacesAtTheEndOfTheMessage) {
  const std::string info = error_token("AB");
  auto r = run(error_token() + info + error_token() + "FD 02 00 00 00 00 00 00 00 00 00 00 00");
  ASSERT_EQ(r.tokens.size(), 4u);
  EXPECT_EQ(r.tokens[0].kind, K::Error);
  EXPECT_EQ(r.tokens[1].kind, K::Info);
  EXPECT_EQ(r.tokens[2].kind, K::Error);
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->kind, TdsErrorKind::Server);
  EXPECT_EQ(r.error->server.code, 208u);
  EXPECT_EQ(r.error->display(), "Token error: 'bad' on server s executing  on line 3 (code: 208, state: 1, class: 16)");
}

TEST(TokenError, BodyBoundsAreChecked) {
  EXPECT_TRUE(run("AA 03 00 01 02 03").error->is_eof());
  // Message count claims 9 units with 2 bytes left in the body.
  EXPECT_TRUE(run("AA 0A 00 01 00 00 00 01 10 09 00 41 00").error->is_eof());
  // Extra bytes after the line number are ignored.
  auto padded = hex("01 00 00 00 01 10 00 00 00 00 01 00 00 00");
  padded.resize(padded.size() + 20, 0xEE);
  Bytes tok{0xAB, static_cast<std::uint8_t>(padded.size()), 0};
  tok = cat(tok, padded);
  TdsContext ctx;
  auto r = decode_response(ctx, tok);
  EXPECT_FALSE(r.error);
  ASSERT_EQ(r.tokens.size(), 1u);
  EXPECT_EQ(r.tokens[0].as<TokenError>().line, 1u);
  // A lone high surrogate in the message.
  auto bad = run("AA 10 00 01 00 00 00 01 10 01 00 00 D8 00 00 01 00 00 00");
  EXPECT_EQ(error_text(bad), "ERROR/INFO token string is not valid UTF-16");
}

TEST(TokenOrder, LengthMustBeEven) {
  auto r = run("A9 00 00 A9 04 00 01 00 02 00");
  ASSERT_EQ(r.tokens.size(), 2u);
  EXPECT_TRUE(r.tokens[0].as<TokenOrder>().column_numbers.empty());
  EXPECT_EQ(r.tokens[1].as<TokenOrder>().column_numbers, (std::vector<std::uint16_t>{1, 2}));
  EXPECT_EQ(error_text(run("A9 03 00 01 00 02")), "ORDER token length 3 is not a multiple of 2");
}

TEST(TokenRow, NeedsColumnMetadataFirst) {
  EXPECT_EQ(error_text(run("D1 04 01 00 00 00")), "ROW token arrived before any COLMETADATA");
  EXPECT_EQ(error_text(run("D2 00")), "NBCROW token arrived before any COLMETADATA");
}

TEST(TokenRow, EachRowUsesTheMetadataBeforeIt) {
  auto r = run(std::string(kMetaIntNvarchar) + " D1 04 07 00 00 00 04 00 " + test::u16hex("hi") +
               " 81 01 00 00 00 00 00 00 00 30 01 63 00 D1 2A");
  ASSERT_FALSE(r.error) << error_text(r);
  ASSERT_EQ(r.tokens.size(), 4u);
  EXPECT_EQ(r.tokens[1].as<TokenRow>().data[0], TdsColumnData::i32(7));
  EXPECT_EQ(r.tokens[1].as<TokenRow>().data[1], TdsColumnData::string("hi"));
  EXPECT_EQ(r.tokens[3].as<TokenRow>().data[0], TdsColumnData::u8(42));
}

TEST(TokenRow, NbcRowBitmapMarksNulls) {
  // Nine columns: eight Intn(2), then one variable-length money.
  std::string meta = "81 09 00";
  for (int i = 0; i < 8; ++i) meta += " 00 00 00 00 01 00 26 02 00";
  meta += " 00 00 00 00 01 00 6E 08 00";
  // Bitmap: column 0 NULL; second byte bit 0: column 8 NULL. Columns 1..7 carry 02 + 2 bytes.
  std::string row = " D2 01 01";
  for (int i = 1; i < 8; ++i) row += " 02 05 00";
  auto r = run(meta + row + " D1 00 00 00 00 00 00 00 00 00");
  ASSERT_FALSE(r.error) << error_text(r);
  ASSERT_EQ(r.tokens.size(), 3u);
  const auto& nbc = r.tokens[1].as<TokenRow>().data;
  ASSERT_EQ(nbc.size(), 9u);
  EXPECT_EQ(nbc[0], TdsColumnData::null(ColumnKind::I16));
  EXPECT_EQ(nbc[1], TdsColumnData::i16(5));
  EXPECT_EQ(nbc[8], TdsColumnData::null(ColumnKind::Numeric));
  // A ROW with a zero-length money gives the same NULL.
  EXPECT_EQ(r.tokens[2].as<TokenRow>().data[8], nbc[8]);
}

TEST(TokenReturnValue, StatusSelectsUdf) {
  auto r = run("AC 01 00 02 40 00 78 00 02 00 00 00 00 01 00 26 04 04 09 00 00 00");
  ASSERT_FALSE(r.error) << error_text(r);
  const auto& v = r.tokens[0].as<TokenReturnValue>();
  EXPECT_TRUE(v.udf);
  EXPECT_EQ(v.param_name, "@x");
  EXPECT_EQ(v.value, TdsColumnData::i32(9));
  EXPECT_EQ(error_text(run("AC 01 00 00 00 00 00 00 00 00 00 26 04 00")), "ReturnValue: invalid status");
}

TEST(TokenColMetaData, NoMetadataMarkerAndManyColumns) {
  auto r = run("81 FF FF FD 00 00 00 00 00 00 00 00 00 00 00 00");
  ASSERT_FALSE(r.error) << error_text(r);
  ASSERT_EQ(r.tokens.size(), 2u);
  EXPECT_TRUE(r.tokens[0].as<std::shared_ptr<const TokenColMetaData>>()->columns.empty());

  Bytes many = {0x81, 0x20, 0x4E};  // 20,000 columns
  for (int i = 0; i < 20000; ++i) {
    const Bytes col = hex("00 00 00 00 00 00 30 00");
    many.insert(many.end(), col.begin(), col.end());
  }
  TdsContext ctx;
  auto big = decode_response(ctx, many);
  ASSERT_FALSE(big.error);
  EXPECT_EQ(big.tokens[0].as<std::shared_ptr<const TokenColMetaData>>()->columns.size(), 20000u);
  EXPECT_EQ(ctx.last_meta->columns.size(), 20000u);

  // Announcing 65,000 columns and delivering none fails without reserving for them all.
  EXPECT_TRUE(run("81 E8 FD").error->is_eof());
}

std::string env(const std::string& body) {
  const auto n = hex(body).size();
  char len[40];
  std::snprintf(len, sizeof len, "E3 %02zX %02zX ", n & 0xFF, n >> 8);
  return len + body;
}

TEST(TokenEnvChange, AppliesPacketSizeAndTransactions) {
  TdsContext ctx;
  auto r = run(env("04 04 " + test::u16hex("8192") + "04 " + test::u16hex("4096")), &ctx);
  ASSERT_FALSE(r.error) << error_text(r);
  EXPECT_EQ(ctx.packet_size, 8192u);
  EXPECT_EQ(r.tokens[0].as<TokenEnvChange>().fmt(), "Packet size change from '4096' to '8192'");

  struct SizeCase {
    const char* text;
    bool ok;
    const char* error;
  };
  const SizeCase sizes[] = {{"512", true, ""}, {"32767", true, ""}, {"+8192", true, ""},
                            {"511", false, "server requested an invalid packet size of 511"},
                            {"32768", false, "server requested an invalid packet size of 32768"},
                            {"8192 ", false, "invalid digit found in string"},
                            {"", false, "cannot parse integer from empty string"},
                            {"-1", false, "invalid digit found in string"},
                            {"4294967296", false, "number too large to fit in target type"}};
  for (const auto& c : sizes) {
    TdsContext sized;
    const std::string t = c.text;
    char count[40];
    std::snprintf(count, sizeof count, "%02zX", t.size());
    auto out = run(env("04 " + std::string(count) + " " + test::u16hex(t) + "04 " + test::u16hex("4096")), &sized);
    EXPECT_EQ(!out.error, c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(error_text(out), c.error);
      const bool in_range_check = std::string_view(c.error).starts_with("server requested");
      EXPECT_EQ(out.error->kind, in_range_check ? TdsErrorKind::Protocol : TdsErrorKind::ParseInt) << c.text;
    }
    if (!c.ok) {
      EXPECT_EQ(sized.packet_size, 4096u);
    }
  }

  TdsContext tx;
  r = run(env("08 08 01 00 00 00 00 00 00 00 00"), &tx);
  EXPECT_EQ(tx.transaction_descriptor, 1u);
  run(env("09 00 08 01 00 00 00 00 00 00 00"), &tx);
  EXPECT_EQ(tx.transaction_descriptor, 0u);
  r = run(env("0B 08 02 00 00 00 00 00 00 00 00"), &tx);
  EXPECT_EQ(tx.transaction_descriptor, 2u);
  EXPECT_EQ(r.tokens[0].as<TokenEnvChange>().fmt(), "Begin transaction");
  EXPECT_EQ(error_text(run(env("08 04 01 00 00 00"))), "ENVCHANGE transaction descriptor length 4, expected 8");
}

TEST(TokenEnvChange, DecodesTheOtherKinds) {
  auto r = run(env("07 05 09 04 D0 00 34 00"));
  ASSERT_FALSE(r.error) << error_text(r);
  EXPECT_EQ(r.tokens[0].as<TokenEnvChange>().fmt(), "SQL collation changed to windows-1252");
  EXPECT_TRUE(run(env("07 05 09 04 D0 00 34")).error->is_eof());

  r = run(env("12 00 00"));
  EXPECT_EQ(r.tokens[0].as<TokenEnvChange>().fmt(), "Ignored env change: `ResetConnection`");
  EXPECT_EQ(error_text(run(env("0E 00"))), "invalid envchange type e");
  EXPECT_EQ(error_text(run(env("15 00"))), "invalid envchange type 15");
  EXPECT_TRUE(run("E3 00 00").error->is_eof());

  r = run(env("14 0D 00 00 99 05 03 00 " + test::u16hex("srv") + "00 00"));
  ASSERT_FALSE(r.error) << error_text(r);
  EXPECT_EQ(r.tokens[0].as<TokenEnvChange>().new_text, "srv");
  EXPECT_EQ(r.tokens[0].as<TokenEnvChange>().port, 1433);
  EXPECT_TRUE(run(env("14 0D 00 00 99 05 03")).error->is_eof());

  r = run(env("01 02 " + test::u16hex("db") + "01 " + test::u16hex("m")));
  EXPECT_EQ(r.tokens[0].as<TokenEnvChange>().fmt(), "Database change from 'm' to 'db'");
}

TEST(TokenColInfoAndTabName, StayInsideTheirLength) {
  auto r = run("A5 06 00 01 01 00 02 01 00");
  ASSERT_FALSE(r.error) << error_text(r);
  EXPECT_EQ(r.tokens[0].as<TokenColInfo>().columns.size(), 2u);
  EXPECT_EQ(error_text(run("A5 05 00 01 01 00 02 01")), "COLINFO entry header extends past the token length");
  EXPECT_EQ(error_text(run("A5 03 00 01 01 20")), "COLINFO ColName length byte extends past the token length");
  EXPECT_EQ(error_text(run("A5 08 00 01 01 20 03 41 00 42 00")), "COLINFO ColName extends past the token length");
  EXPECT_EQ(error_text(run("A5 06 00 01 01 20 01 00 D8")), "COLINFO ColName is not valid UTF-16");
  r = run("A5 03 00 01 01 18");
  EXPECT_EQ(r.tokens[0].as<TokenColInfo>().columns[0].status, 0x18);
  EXPECT_FALSE(r.tokens[0].as<TokenColInfo>().columns[0].col_name);

  r = run("A4 0D 00 02 03 00 " + test::u16hex("dbo") + "01 00 74 00");
  ASSERT_FALSE(r.error) << error_text(r);
  EXPECT_EQ(r.tokens[0].as<TokenTabName>().tables[0].parts, (std::vector<std::string>{"dbo", "t"}));
  EXPECT_EQ(error_text(run("A4 02 00 01 01")), "TABNAME token truncated while reading part length");
  EXPECT_EQ(error_text(run("A4 04 00 01 02 00 41")), "TABNAME token truncated while reading part name");
  EXPECT_EQ(error_text(run("A4 05 00 01 01 00 00 D8")), "TABNAME token part is not valid UTF-16");
  EXPECT_TRUE(run("A4 00 00").tokens[0].as<TokenTabName>().tables.empty());
}

TEST(TokenAltMetaData, AltRowUsesTheComputeColumns) {
  const std::string alt = "88 01 00 01 00 00  09 01 00 00 00 00 00 00 00 26 04 00";
  auto r = run(alt + " D3 01 00 04 05 00 00 00");
  ASSERT_FALSE(r.error) << error_text(r);
  EXPECT_EQ(r.tokens[1].as<TokenAltRow>().data[0], TdsColumnData::i32(5));
  EXPECT_EQ(error_text(run(alt + " D3 02 00")), "ALTROW for unknown compute id 2");
}

// Feeding the bytes one at a time gives exactly the tokens of the whole buffer.
TEST(TdsTokenReader, ResumesAcrossArbitrarySplits) {
  const auto bytes = hex(std::string(kMetaIntNvarchar) + " D1 04 07 00 00 00 04 00 " + test::u16hex("hi") + error_token("AB") +
                         " FD 10 00 C1 00 01 00 00 00 00 00 00 00");
  TdsContext whole_ctx;
  const auto whole = decode_response(whole_ctx, bytes);
  ASSERT_FALSE(whole.error);
  for (std::size_t chunk : {1u, 2u, 3u, 7u}) {
    TdsContext ctx;
    TdsTokenReader reader(ctx);
    std::size_t arrived = 0, start = 0;
    std::vector<TdsReceivedToken> got;
    for (;;) {
      const bool complete = arrived == bytes.size();
      auto step = reader.next(std::span(bytes).subspan(start, arrived - start), complete);
      if (step.kind == TdsTokenReader::Step::Kind::NeedMore) {
        ASSERT_GT(step.needed, arrived - start);
        arrived = std::min(bytes.size(), arrived + chunk);
        continue;
      }
      if (step.kind != TdsTokenReader::Step::Kind::Token) {
        EXPECT_EQ(step.kind, TdsTokenReader::Step::Kind::End);
        break;
      }
      start += step.consumed;
      got.push_back(std::move(step.token));
    }
    ASSERT_EQ(got.size(), whole.tokens.size()) << chunk;
    EXPECT_EQ(got[1].as<TokenRow>().data, whole.tokens[1].as<TokenRow>().data);
  }
}

}  // namespace
}  // namespace quorvane
