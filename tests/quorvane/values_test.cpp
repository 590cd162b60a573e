#include <gtest/gtest.h>

#include <cmath>

#include "support/tds/hex.hpp"
#include "quorvane/tds/codepage.hpp"
#include "quorvane/tds/collation.hpp"
#include "quorvane/tds/type_info.hpp"
#include "quorvane/tds/values.hpp"
#include "quorvane/tds/wire_strings.hpp"

namespace quorvane {
namespace {

using test::hex;
using test::to_hex;

TdsNumeric num(i128 v, std::uint8_t s) { return TdsNumeric::new_with_scale(v, s); }

TEST(TdsNumeric, TextPrecisionAndWireForm) {
  EXPECT_EQ(num(-5, 1).to_string(), "-0.5");
  EXPECT_EQ(num(-105, 2).to_string(), "-1.05");
  EXPECT_EQ(num(7, 3).to_string(), "0.007");
  EXPECT_EQ(num(5, 0).to_string(), "5.0");
  EXPECT_EQ(num(0, 0).precision(), 1);
  EXPECT_EQ(num(99, 0).precision(), 2);
  EXPECT_EQ(num(100, 0).precision(), 3);
  EXPECT_EQ(num(5, 2).encoded_len(), 5);
  EXPECT_EQ(num(pow10_i128(19), 0).encoded_len(), 13);
  EXPECT_EQ(num(pow10_i128(38), 38).encoded_len(), 17);
  Bytes out;
  num(-1, 0).encode(out);
  EXPECT_EQ(to_hex(out), "05 00 01 00 00 00");
  out.clear();
  num(pow10_i128(10), 0).encode(out);
  EXPECT_EQ(to_hex(out), "09 01 00 E4 0B 54 02 00 00 00");
}

TEST(Money, RangesAndRounding) {
  const auto f64 = [](std::size_t width, double v) {
    Bytes out;
    auto s = encode_money_f64(out, width, v, false);
    return s ? to_hex(out) : s.error().message;
  };
  EXPECT_EQ(f64(4, 214748.3647), "FF FF FF 7F");
  EXPECT_EQ(f64(4, 214748.3648),
            "money: value 214748.3648 is out of range for smallmoney (-214_748.3648 ..= 214_748.3647)");
  EXPECT_EQ(f64(8, std::nan("")).find("is not finite (NaN/Inf cannot be encoded)") != std::string::npos, true);
  EXPECT_NE(f64(8, 1e300).find("is out of range for money"), std::string::npos);
  EXPECT_EQ(f64(8, -1), "FF FF FF FF F0 D8 FF FF");
  const auto n = [](TdsNumeric v) {
    Bytes out;
    auto s = encode_money_numeric(out, 4, v, false);
    return s ? to_hex(out) : s.error().message;
  };
  EXPECT_EQ(n(num(123, 1)), "78 E0 01 00");          // 123000
  EXPECT_EQ(n(num(123455, 5)), "3A 30 00 00");       // 12346
  EXPECT_EQ(n(num(-123455, 5)), "C6 CF FF FF");      // -12346
  EXPECT_EQ(n(num(123454, 5)), "39 30 00 00");       // 12345
}

TEST(DateAndTime, EncodingLimitsAndConversion) {
  Bytes out;
  EXPECT_TRUE((Time{863999999999ull, 7}.encode(out)));
  EXPECT_EQ(out.size(), 5u);
  out.clear();
  auto s = Time{16777216, 2}.encode(out);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message, "time increments 16777216 do not fit the 3-byte field for scale 2");
  EXPECT_TRUE(Date{16777215}.encode(out));
  EXPECT_EQ(Date{16777216}.encode(out).error().message, "date day count 16777216 is out of the 3-byte range");
  EXPECT_FALSE(Date::make(16777216));

  auto early = DateTime2{Date{693594}, Time{0, 7}}.to_datetime();
  ASSERT_FALSE(early);
  EXPECT_EQ(early.error().message,
            "invalid datetime, expecting a date not earlier than 1900-01-01 but got 693594 days after year 1");
  auto tiny = DateTime2{Date{693595}, Time{1, 7}}.to_datetime();
  ASSERT_TRUE(tiny);
  EXPECT_EQ(tiny->days, 0);
  EXPECT_EQ(tiny->seconds_fragments, 0u);
  auto second = DateTime2{Date{693595}, Time{1, 0}}.to_datetime();
  EXPECT_EQ(second->seconds_fragments, 300u);

  const auto time_bytes = hex("01 02 03 04 05");
  WireReader r(time_bytes);
  EXPECT_EQ(read_time(r, 7, 5).increments, 0x0504030201ull);
  EXPECT_TRUE(r.ok());
}

TEST(Collation, MapsSortIdsAndLocales) {
  struct Case {
    std::uint32_t info;
    std::uint8_t sort_id;
    const char* name;
  };
  const Case cases[] = {
      {0x0409, 52, "windows-1252"}, {0xFFFF0419, 0, "windows-1251"}, {0x0439, 0, "UTF-16LE"},
      {0x0409, 200, "Shift_JIS"},   {0x0411, 0, "Shift_JIS"},       {0x0412, 0, "EUC-KR"},
      {0x0404, 0, "Big5"},          {0x0804, 0, "gb18030"},         {0x041E, 0, "windows-874"},
      {0x042A, 0, "windows-1258"},  {0x0409, 1, "None"},            {0x0001, 0, "None"},
  };
  for (const auto& c : cases) EXPECT_EQ((Collation{c.info, c.sort_id}.display()), c.name) << c.info;
  EXPECT_EQ((Collation{0x0409, 1}.encoding().error().message), "encoding: unspported encoding (LCID: 0x409, sort ID: 1)");
  EXPECT_EQ((Collation{0x0001, 0}.encoding().error().message), "encoding: unspported encoding (LCID: 0x01, sort ID: 0)");
}

// Edge bytes where the WHATWG tables differ from other converters.
TEST(CodePage, EdgeBytesFollowTheWhatwgTables) {
  struct Case {
    TextEncoding enc;
    std::uint8_t byte;
    const char* utf8;  // nullptr: no mapping
  };
  const Case cases[] = {
      {TextEncoding::Windows1252, 0x80, "\xE2\x82\xAC"}, {TextEncoding::Windows1252, 0x81, "\xC2\x81"},
      {TextEncoding::Windows1252, 0x9D, "\xC2\x9D"},     {TextEncoding::Windows1252, 0xFF, "\xC3\xBF"},
      {TextEncoding::Windows1250, 0x83, "\xC2\x83"},     {TextEncoding::Windows1250, 0x8A, "\xC5\xA0"},
      {TextEncoding::Windows1251, 0x98, "\xC2\x98"},     {TextEncoding::Windows1251, 0xFF, "\xD1\x8F"},
      {TextEncoding::Windows1253, 0xAA, nullptr},        {TextEncoding::Windows1253, 0xD2, nullptr},
      {TextEncoding::Windows1253, 0x81, "\xC2\x81"},     {TextEncoding::Windows1254, 0xD0, "\xC4\x9E"},
      {TextEncoding::Windows1255, 0xCA, "\xD6\xBA"},     {TextEncoding::Windows1255, 0xD9, nullptr},
      {TextEncoding::Windows1255, 0xFF, nullptr},        {TextEncoding::Windows1256, 0x81, "\xD9\xBE"},
      {TextEncoding::Windows1257, 0xA1, nullptr},        {TextEncoding::Windows1257, 0xFF, "\xCB\x99"},
      {TextEncoding::Windows1258, 0xFE, "\xE2\x82\xAB"}, {TextEncoding::Windows874, 0x80, "\xE2\x82\xAC"},
      {TextEncoding::Windows874, 0x81, "\xC2\x81"},      {TextEncoding::Windows874, 0xDB, nullptr},
      {TextEncoding::Windows874, 0xFC, nullptr},
  };
  for (const auto& c : cases) {
    const Bytes in{c.byte};
    auto text = decode_codepage(c.enc, in);
    if (c.utf8 == nullptr) {
      ASSERT_FALSE(text) << encoding_name(c.enc) << " " << int(c.byte);
      EXPECT_EQ(text.error().message, "invalid sequence");
      continue;
    }
    ASSERT_TRUE(text) << encoding_name(c.enc) << " " << int(c.byte);
    EXPECT_EQ(*text, c.utf8) << encoding_name(c.enc) << " " << int(c.byte);
    auto back = encode_codepage(c.enc, c.utf8);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, in);
  }
}

TEST(WireStrings, CountsAreUtf16Units) {
  Bytes out;
  EXPECT_TRUE(write_b_varchar(out, std::string(255, 'a')));
  out.clear();
  auto s = write_b_varchar(out, std::string(256, 'a'));
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message, "string is too long for a B_VARCHAR (256 UTF-16 code units, max 255)");
  EXPECT_TRUE(out.empty());
  std::string astral;
  for (int i = 0; i < 128; ++i) astral += "\xF0\x9F\x98\x80";
  EXPECT_FALSE(write_b_varchar(out, astral));
  EXPECT_TRUE(write_us_varchar(out, ""));
  EXPECT_EQ(to_hex(out), "00 00");
  const auto lone = hex("01 00 00 D8");
  WireReader r(lone);
  read_us_varchar(r);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "Invalid UTF-16 data.");
}

TEST(TdsTypeInfo, DecodesAndEncodesTypeInfo) {
  const auto decode = [](const char* text) -> std::string {
    const auto b = hex(text);
    WireReader r(b);
    auto t = TdsTypeInfo::decode(r);
    if (!r.ok()) return r.error().message;
    return t.debug() + " +" + std::to_string(r.pos());
  };
  EXPECT_EQ(decode("25"), "invalid or unsupported column type: 37");
  EXPECT_EQ(decode("1F"), "FixedLen(Null) +1");
  EXPECT_EQ(decode("6A 11 26 26"), "VarLenSizedPrecision { ty: Decimaln, size: 17, precision: 38, scale: 38 } +4");
  EXPECT_EQ(decode("6A 11 27 00"), "decimal/numeric: invalid precision 39 / scale 0");
  EXPECT_EQ(decode("6A 11 0A 0B"), "decimal/numeric: invalid precision 10 / scale 11");
  EXPECT_EQ(decode("F1 02 AA"), "Xml { schema: None, size: 18446744073709551614 } +2");
  EXPECT_EQ(decode("E7 FF FF 09 04 D0 00 34"),
            "VarLenSized(VarLenContext { type: NVarchar, len: 65535, collation: Some(Collation { info: 13632521, sort_id: 52 }) }) +8");
  EXPECT_EQ(decode("2A 07"), "VarLenSized(VarLenContext { type: Datetime2, len: 7, collation: None }) +2");
  EXPECT_EQ(decode("28 FF"), "VarLenSized(VarLenContext { type: Daten, len: 3, collation: None }) +1");
  EXPECT_EQ(decode("E7 FF"), "failed to fill whole buffer");

  Bytes out;
  ASSERT_TRUE(encode_var_len_context(VarLenContext{TdsVarLenType::Daten, 3, Collation{0x0409, 52}}, out));
  EXPECT_EQ(to_hex(out), "28 09 04 00 00 34");

  const auto col = hex("00 00 00 00 FF FF 23 10 00 00 00 09 04 D0 00 34 02 03 00 64 00 62 00 6F 00 01 00 74 00");
  WireReader r(col);
  const auto base = BaseMetaDataColumn::decode(r);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(base.flags, kColumnFlagMask);
  EXPECT_FALSE(base.table_name);
  EXPECT_TRUE(r.at_end());
}

}  // namespace
}  // namespace quorvane
