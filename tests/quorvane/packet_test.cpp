#include <gtest/gtest.h>

#include "support/tds/hex.hpp"
#include "quorvane/tds/packet.hpp"

namespace quorvane {
namespace {

using test::hex;

TEST(TdsPacketCodec, DecodesHeadersAndRefusesBadOnes) {
  struct Case {
    const char* bytes;
    const char* error;  // nullptr: a packet
  };
  const Case cases[] = {
      {"04 01 00 08 00 00 01 00", nullptr},
      {"04 03 00 09 00 35 01 00 AA", nullptr},
      {"04 01 00 07 00 00 01 00", "Invalid packet length"},
      {"05 01 00 08 00 00 01 00", "header: invalid packet type: 5"},
      {"04 09 00 08 00 00 01 00", "header: invalid packet status"},
      {"04 02 00 08 00 00 01 00", "header: invalid packet status"},
  };
  for (const auto& c : cases) {
    Bytes buffer = hex(c.bytes);
    auto out = TdsPacketCodec::decode(buffer);
    if (c.error == nullptr) {
      ASSERT_TRUE(out) << c.bytes;
      ASSERT_EQ(out->kind, TdsPacketCodec::Outcome::Kind::Packet);
      const auto& p = out->packet;
      EXPECT_EQ(p.payload.size() + 8, p.header.length);
      EXPECT_TRUE(buffer.empty());
    } else {
      ASSERT_FALSE(out) << c.bytes;
      EXPECT_EQ(out.error().message, c.error);
    }
  }
}

TEST(TdsPacketCodec, WaitsForWholePacketAndReportsTruncationAtEof) {
  Bytes buffer = hex("04 01 00 0A 00 00 01 00 AA");
  auto partial = TdsPacketCodec::decode(buffer);
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->kind, TdsPacketCodec::Outcome::Kind::NeedMore);
  EXPECT_EQ(buffer.size(), 9u);

  Bytes seven = hex("04 01 00 0A 00 00 01");
  auto eof = TdsPacketCodec::decode_eof(seven);
  ASSERT_FALSE(eof);
  EXPECT_EQ(eof.error().kind, TdsErrorKind::Io);
  EXPECT_EQ(eof.error().message, "bytes remaining on stream");

  Bytes empty;
  auto end = TdsPacketCodec::decode_eof(empty);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, TdsPacketCodec::Outcome::Kind::EndOfStream);
}

TEST(TdsPacket, LengthFieldIsAlwaysPayloadPlusEight) {
  TdsPacket p;
  p.header = TdsPacketHeader::attention(7);
  p.header.length = 999;
  p.payload = hex("01 02 03");
  Bytes out;
  p.encode(out);
  EXPECT_EQ(test::to_hex(out), "06 01 00 0B 00 00 07 00 01 02 03");
}

TEST(SplitIntoPackets, CutsAtThePayloadLimit) {
  const Bytes two_full(2 * 4088, 0x5A);
  auto packets = split_into_packets(TdsPacketHeader::sql_batch(3), two_full, 4096);
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0].size(), 4096u);
  EXPECT_EQ(packets[1].size(), 4096u);
  EXPECT_EQ(packets[0][1], 0x00);
  EXPECT_EQ(packets[1][1], 0x01);
  EXPECT_EQ(packets[0][6], 3);
  EXPECT_EQ(packets[1][6], 3);

  const Bytes odd(4089, 1);
  packets = split_into_packets(TdsPacketHeader::rpc(0), odd, 4096);
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[1].size(), 9u);
  EXPECT_EQ(test::to_hex(Bytes(packets[1].begin(), packets[1].begin() + 8)), "03 01 00 09 00 00 00 00");

  EXPECT_TRUE(split_into_packets(TdsPacketHeader::rpc(0), Bytes{}, 4096).empty());
}

TEST(TdsSqlBatch, WritesAllHeadersThenUtf16Text) {
  Bytes empty;
  const TdsSqlBatch none{"", 0};
  ASSERT_TRUE(none.encode(empty));
  EXPECT_EQ(test::to_hex(empty), "16 00 00 00 12 00 00 00 02 00 00 00 00 00 00 00 00 00 01 00 00 00");

  Bytes out;
  const TdsSqlBatch batch{"a\xF0\x9F\x98\x80", 0x0102030405060708ull};
  ASSERT_TRUE(batch.encode(out));
  EXPECT_EQ(test::to_hex(out),
            "16 00 00 00 12 00 00 00 02 00 08 07 06 05 04 03 02 01 01 00 00 00 61 00 3D D8 00 DE");
}

}  // namespace
}  // namespace quorvane
