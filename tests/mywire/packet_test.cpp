// Framing of packets and compressed frames: sequence checks, chunked payloads, length limits.

#include <gtest/gtest.h>

#include "mywire/packet.hpp"
#include "wire_bytes.hpp"

namespace mywire::test {
namespace {

TEST(PacketFramer, FramesOnlyWholePacketsAndSaysHowManyBytesItNeeds) {
  PacketFramer framer;
  const std::string wire = packet(0, "hello") + packet(1, "x");
  for (std::size_t cut = 0; cut < 9; ++cut) {
    auto none = framer.next(std::string_view(wire).substr(0, cut));
    ASSERT_TRUE(none) << cut;
    EXPECT_FALSE(*none) << cut;
    EXPECT_EQ(framer.needed(), cut < 4 ? 4u : 9u) << cut;
  }
  auto first = framer.next(wire);
  ASSERT_TRUE(first && *first);
  EXPECT_EQ((*first)->payload, "hello");
  EXPECT_EQ((*first)->consumed, 9u);
  auto second = framer.next(std::string_view(wire).substr(9));
  ASSERT_TRUE(second && *second);
  EXPECT_EQ((*second)->payload, "x");
  EXPECT_EQ(framer.sequence(), 2);
}

TEST(PacketFramer, RefusesPacketsOutOfOrderAndLongerThanTheLimit) {
  struct Case {
    const char* name;
    std::string wire;
    std::size_t limit;
    std::string error;
  };
  const Case cases[] = {
      {"sequence skipped", packet(0, "a") + packet(2, "b"), 1024, "packet out of order: sequence number 2 where 1 was due"},
      {"sequence repeated", packet(0, "a") + packet(0, "b"), 1024, "packet out of order: sequence number 0 where 1 was due"},
      // The length alone is refused: the bytes it announces never have to arrive.
      {"huge length", le(0xFFFFFF, 3) + le(0, 1), 1024, "the server sent a packet longer than the limit of 1024 bytes"},
      {"chunks beyond the limit", le(0xFFFFFF, 3) + le(0, 1) + std::string(0xFFFFFF, 'a') + le(0xFFFFFF, 3) + le(1, 1),
       0x1000000, "the server sent a packet longer than the limit of 16777216 bytes"},
  };
  for (const auto& c : cases) {
    PacketFramer framer(c.limit);
    std::string_view rest = c.wire;
    Error error;
    for (;;) {
      auto packet = framer.next(rest);
      if (!packet) {
        error = packet.error();
        break;
      }
      ASSERT_TRUE(*packet) << c.name << ": ran out of bytes without an error";
      rest.remove_prefix((*packet)->consumed);
    }
    EXPECT_EQ(error.kind, ErrorKind::protocol) << c.name;
    EXPECT_EQ(error.text, c.error) << c.name;
  }
}

TEST(PacketFramer, JoinsChunkedPayloadsAndWritesThemTheSameWay) {
  // A payload of exactly one chunk is followed by an empty chunk; one byte more by a 1-byte chunk.
  for (const std::size_t size : {std::size_t{0xFFFFFF}, std::size_t{0xFFFFFF + 1}}) {
    std::string payload(size, 'p');
    payload.back() = 'z';
    PacketFramer writer;
    std::string wire;
    writer.append(wire, payload);
    EXPECT_EQ(wire.size(), size + 8) << size;
    EXPECT_EQ(wire.substr(0, 4), le(0xFFFFFF, 3) + le(0, 1));
    EXPECT_EQ(wire.substr(0xFFFFFF + 4, 4), le(size - 0xFFFFFF, 3) + le(1, 1));
    PacketFramer reader(32u * 1024 * 1024);
    auto got = reader.next(wire);
    ASSERT_TRUE(got && *got) << size;
    EXPECT_EQ((*got)->consumed, wire.size());
    EXPECT_TRUE((*got)->payload == payload) << size;
    EXPECT_EQ(reader.sequence(), 2);
  }
}

TEST(CompressionFramer, CarriesPacketsCompressedOrPlainAndChecksEachFrame) {
  CompressionFramer writer;
  std::string wire;
  const std::string big(5000, 'a');
  writer.append(wire, "tiny");  // below 50 bytes: sent as it is
  writer.append(wire, big);
  EXPECT_EQ(wire.substr(0, 7), le(4, 3) + le(0, 1) + le(0, 3)) << "a short payload goes uncompressed";
  EXPECT_LT(wire.size(), 200u) << "a long repetitive payload shrinks";

  CompressionFramer reader;
  std::string plain;
  std::string_view rest = wire;
  while (!rest.empty()) {
    auto taken = reader.next(rest, plain);
    ASSERT_TRUE(taken);
    ASSERT_GT(*taken, 0u);
    rest.remove_prefix(*taken);
  }
  EXPECT_EQ(plain, "tiny" + big);

  struct Case {
    const char* name;
    std::string wire;
    std::string error;
  };
  const Case bad[] = {
      {"wrong sequence", le(1, 3) + le(3, 1) + le(0, 3) + "x", "packet out of order: sequence number 3 where 0 was due"},
      {"not zlib", le(4, 3) + le(0, 1) + le(100, 3) + "abcd", "a compressed packet does not inflate to its announced length"},
      {"inflates short", wire.substr(7 + 4, 7).replace(4, 3, le(6000, 3)) + wire.substr(7 + 4 + 7), "a compressed packet does not inflate to its announced length"},
      {"too long", le(10, 3) + le(0, 1) + le(0xFFFFFF, 3), "the server sent a packet longer than the limit of 1024 bytes"},
  };
  for (const auto& c : bad) {
    CompressionFramer r(c.name == std::string("too long") ? 1024 : default_max_payload);
    if (c.name == std::string("inflates short")) {
      ASSERT_TRUE(r.next(wire.substr(0, 11), plain));  // step past frame 0
    }
    std::string out;
    auto got = r.next(c.wire, out);
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error().text, c.error) << c.name;
  }
}

}  // namespace
}  // namespace mywire::test
