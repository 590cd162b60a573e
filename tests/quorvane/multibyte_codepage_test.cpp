#include <gtest/gtest.h>

#include "support/tds/hex.hpp"
#include "quorvane/tds/codepage.hpp"

namespace quorvane {
namespace {

using test::hex;
using test::to_hex;

struct Case {
  TextEncoding enc;
  const char* bytes;
  const char* utf8;  // nullptr: "invalid sequence"
};

// Edge bytes of each multi-byte code page, decoded strictly.
TEST(CodePage, MultiByteEdgeBytes) {
  const Case cases[] = {
      {TextEncoding::ShiftJis, "82 A0", "\xE3\x81\x82"},
      {TextEncoding::ShiftJis, "5C 7E", "\\~"},
      {TextEncoding::ShiftJis, "80", "\xC2\x80"},
      {TextEncoding::ShiftJis, "A1 DF", "\xEF\xBD\xA1\xEF\xBE\x9F"},
      {TextEncoding::ShiftJis, "F0 40", "\xEE\x80\x80"},
      {TextEncoding::ShiftJis, "A0", nullptr},
      {TextEncoding::ShiftJis, "FD", nullptr},
      {TextEncoding::ShiftJis, "41 82", nullptr},
      {TextEncoding::ShiftJis, "82 20", nullptr},
      {TextEncoding::EucKr, "B0 A1", "\xEA\xB0\x80"},
      {TextEncoding::EucKr, "81 41", "\xEA\xB0\x82"},
      {TextEncoding::EucKr, "80", nullptr},
      {TextEncoding::EucKr, "B0", nullptr},
      {TextEncoding::Big5, "A4 40", "\xE4\xB8\x80"},
      {TextEncoding::Big5, "88 62", "\xC3\x8A\xCC\x84"},
      {TextEncoding::Big5, "88 A5", "\xC3\xAA\xCC\x8C"},
      {TextEncoding::Big5, "80", nullptr},
      {TextEncoding::Big5, "A4", nullptr},
      {TextEncoding::Gb18030, "80", "\xE2\x82\xAC"},
      {TextEncoding::Gb18030, "B0 A1", "\xE5\x95\x8A"},
      {TextEncoding::Gb18030, "81 30 81 30", "\xC2\x80"},
      {TextEncoding::Gb18030, "90 30 81 30", "\xF0\x90\x80\x80"},
      {TextEncoding::Gb18030, "A6 D9", "\xEF\xB8\x90"},
      {TextEncoding::Gb18030, "FF", nullptr},
      {TextEncoding::Gb18030, "81 30 81", nullptr},
      {TextEncoding::Gb18030, "84 31 A5 30", nullptr},
  };
  for (const auto& c : cases) {
    auto text = decode_codepage(c.enc, hex(c.bytes));
    if (c.utf8 == nullptr) {
      ASSERT_FALSE(text) << encoding_name(c.enc) << " " << c.bytes;
      EXPECT_EQ(text.error().message, "invalid sequence");
    } else {
      ASSERT_TRUE(text) << encoding_name(c.enc) << " " << c.bytes;
      EXPECT_EQ(*text, c.utf8) << encoding_name(c.enc) << " " << c.bytes;
    }
  }
}

TEST(CodePage, MultiByteEncoding) {
  struct Enc {
    TextEncoding enc;
    const char* utf8;
    const char* bytes;  // nullptr: unrepresentable
  };
  const Enc cases[] = {
      {TextEncoding::ShiftJis, "\xE3\x81\x82", "82 A0"},
      {TextEncoding::ShiftJis, "\xC2\xA5", "5C"},
      {TextEncoding::ShiftJis, "\xE2\x88\x92", "81 7C"},
      {TextEncoding::ShiftJis, "\xEF\xBD\xA1", "A1"},
      {TextEncoding::ShiftJis, "\xC3\xA9", nullptr},
      {TextEncoding::EucKr, "\xEA\xB0\x80", "B0 A1"},
      {TextEncoding::Big5, "\xE4\xB8\x80", "A4 40"},
      {TextEncoding::Gb18030, "\xE2\x82\xAC", "A2 E3"},
      {TextEncoding::Gb18030, "\xF0\x90\x80\x80", "90 30 81 30"},
      {TextEncoding::Gb18030, "\xC2\x80", "81 30 81 30"},
      {TextEncoding::Gb18030, "\xEE\x97\xA5", nullptr},
  };
  for (const auto& c : cases) {
    auto bytes = encode_codepage(c.enc, c.utf8);
    if (c.bytes == nullptr) {
      ASSERT_FALSE(bytes) << encoding_name(c.enc);
      EXPECT_EQ(bytes.error().message, "unrepresentable character");
    } else {
      ASSERT_TRUE(bytes) << encoding_name(c.enc) << " " << c.bytes;
      EXPECT_EQ(to_hex(*bytes), c.bytes);
      auto back = decode_codepage(c.enc, *bytes);
      ASSERT_TRUE(back);
      if (std::string(c.utf8) != "\xC2\xA5" && std::string(c.utf8) != "\xE2\x88\x92") {
        EXPECT_EQ(*back, c.utf8);
      }
    }
  }
}

}  // namespace
}  // namespace quorvane
