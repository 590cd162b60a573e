#include <gtest/gtest.h>

#include "support/tds/hex.hpp"
#include "quorvane/tds/column_data.hpp"

namespace quorvane {
namespace {

using test::hex;

TdsTypeInfo type_of(const std::string& bytes) {
  const auto b = hex(bytes);
  WireReader r(b);
  auto type = TdsTypeInfo::decode(r);
  EXPECT_TRUE(r.ok()) << bytes << ": " << r.error().message;
  return type;
}

struct Case {
  const char* type;
  const char* value;
  const char* expect;  // debug form, or the error message
  bool lossy = false;
};

void check(const Case& c) {
  const auto bytes = hex(c.value);
  std::size_t used = 0;
  auto v = decode_column_value(bytes, type_of(c.type), DecodeOptions{c.lossy}, &used);
  if (v) {
    EXPECT_EQ(v->debug(), c.expect) << c.type << " | " << c.value;
    EXPECT_EQ(used, bytes.size()) << c.type << " | " << c.value;
  } else {
    const std::string got = v.error().kind == TdsErrorKind::Utf16 ? std::string("UTF-16 error") : v.error().message;
    EXPECT_EQ(got, c.expect) << c.type << " | " << c.value;
  }
}

TEST(ColumnDecode, FixedAndSmallVariableTypes) {
  const Case cases[] = {
      {"1F", "", "I32(None)"},
      {"30", "FF", "U8(Some(255))"},
      {"32", "02", "Bit(Some(true))"},
      {"34", "FE FF", "I16(Some(-2))"},
      {"7F", "FF FF FF FF FF FF FF FF", "I64(Some(-1))"},
      {"3B", "00 00 C0 3F", "F32(Some(1.5))"},
      {"26 08", "01 05", "U8(Some(5))"},
      {"26 03", "00", "I64(None)"},
      {"26 04", "03 01 02 03", "intn: length of 3 is invalid"},
      {"6D 08", "00", "F64(None)"},
      {"6D 08", "04 00 00 C0 3F", "F32(Some(1.5))"},
      {"68 01", "02", "bitn: length of 2 is invalid"},
      {"6D 08", "02 00 00", "floatn: length of 2 is invalid"},
      {"6E 08", "08 00 00 00 00 10 27 00 00", "Numeric(Some(1.0000))"},
      {"6E 08", "08 FF FF FF FF FF FF FF FF", "Numeric(Some(-0.0001))"},
      {"6E 08", "00", "Numeric(None)"},
      {"6E 08", "05 00", "money: length of 5 is invalid"},
      {"7A", "10 27 00 00", "Numeric(Some(1.0000))"},
      {"6F 08", "05 00", "datetimen: length of 8 is invalid"},
      {"6F 04", "00", "SmallDateTime(None)"},
      {"3D", "01 00 00 00 2C 01 00 00", "DateTime(Some(DateTime { days: 1, seconds_fragments: 300 }))"},
      {"24 10", "10 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F", "Guid(Some(03020100-0504-0706-0809-0a0b0c0d0e0f))"},
      {"24 10", "04 00 01 02 03", "guid: length of 4 is invalid"},
      {"28", "02 00 00", "daten: length of 2 is invalid"},
      {"28", "03 0A 00 00", "Date(Some(Date(10)))"},
      {"29 07", "06 00 00 00 00 00 00", "timen: invalid value length 6"},
      {"29 03", "03 00 00 00", "timen: invalid length 3"},
      {"29 07", "05 FF FF FF FF 00", "Time(Some(Time { increments: 4294967295, scale: 7 }))"},
      {"2A 07", "02 00 00", "datetime2: invalid value length 2"},
      {"2B 07", "04 00 00 00 00", "datetimeoffset: invalid value length 4"},
      {"2B 00", "08 01 00 00 02 00 00 3C 00",
       "DateTimeOffset(Some(DateTimeOffset { datetime2: DateTime2 { date: Date(2), time: Time { increments: 1, scale: 0 } }, offset: 60 }))"},
  };
  for (const auto& c : cases) check(c);
}

TEST(ColumnDecode, DecimalValues) {
  const Case cases[] = {
      {"6A 11 05 02", "05 00 01 00 00 00", "Numeric(Some(-0.01))"},
      {"6A 11 05 02", "05 02 01 00 00 00", "decimal: invalid sign"},
      {"6A 11 05 02", "06 01 01 00 00 00 00", "decimal/numeric: invalid length of 6 received"},
      {"6C 11 26 00", "11 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80",
       "decimal/numeric: magnitude exceeds the representable range"},
      {"6C 11 26 00", "11 01 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF 7F",
       "Numeric(Some(170141183460469231731687303715884105727.0))"},
      {"6C 11 26 00", "00", "Numeric(None)"},
  };
  for (const auto& c : cases) check(c);
}

TEST(ColumnDecode, CharacterAndBinaryValues) {
  const std::string cp1252 = "A7 10 00 09 04 D0 00 34";
  const Case cases[] = {
      {"E7 C8 00 09 04 D0 00 34", "FF FF", "String(None)"},
      {"E7 C8 00 09 04 D0 00 34", "00 00", "String(Some(\"\"))"},
      {"E7 FF FF 09 04 D0 00 34", "FE FF FF FF FF FF FF FF 03 00 00 00 61 00 62 05 00 00 00 00 63 00 64 00 00 00 00 00",
       "String(Some(\"abcd\"))"},
      {"E7 FF FF 09 04 D0 00 34", "FE FF FF FF FF FF FF FF 03 00 00 00 61 00 62 04 00 00 00 00 63 00 64 00 00 00 00",
       "nvarchar: invalid plp length"},
      {"E7 C8 00 09 04 D0 00 34", "04 00 00 D8 41 00", "nvarchar: invalid UTF-16 sequence"},
      {"E7 C8 00 09 04 D0 00 34", "04 00 00 D8 41 00", "String(Some(\"\xEF\xBF\xBD" "A\"))", true},
      {"F1 00", "FE FF FF FF FF FF FF FF 04 00 00 00 00 D8 41 00 00 00 00 00", "nvarchar: invalid UTF-16 sequence", true},
      {"F1 00", "FF FF FF FF FF FF FF FF", "Xml(None)"},
      {cp1252.c_str(), "02 00 80 41", "String(Some(\"\xE2\x82\xAC" "A\"))"},
      {"A7 10 00 00 00 00 00 C8", "01 00 82", "invalid sequence"},
      {"A7 10 00 00 00 00 00 C8", "02 00 82 A0", "String(Some(\"\xE3\x81\x82\"))"},
      {"A7 10 00 00 00 00 00 01", "01 00 41", "encoding: unspported encoding (LCID: 0x00, sort ID: 1)"},
      {"A5 FF FF", "0A 00 00 00 00 00 00 00 04 00 00 00 01 02 03 04 00 00 00 00", "Binary(Some(4 bytes))"},
      {"A5 FF FF", "FE FF FF FF FF FF FF FF 00 00 00 80", "PLP value exceeds the maximum supported size of 2147483647 bytes"},
      {"23 10 00 00 00 09 04 D0 00 34 00", "00", "String(None)"},
      {"63 10 00 00 00 09 04 D0 00 34 00",
       "10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 03 00 00 00 41",
       "ntext: odd byte length 3 is invalid"},
      {"63 10 00 00 00 09 04 D0 00 34 00",
       "10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 04 00 00 00 00 D8 41 00", "UTF-16 error"},
      {"22 10 00 00 00 00", "00", "Binary(None)"},
      {"F0 14 00 00 00 00 00 00", "02 00 00 00 00 00 00 00 02 00 00 00 AB CD 00 00 00 00", "Binary(Some(2 bytes))"},
  };
  for (const auto& c : cases) check(c);
}

TEST(ColumnDecode, PlpLimitCountsEveryChunk) {
  // Chunks adding up to exactly 2,147,483,647 bytes are allowed; the check runs on the chunk
  // headers before the data is needed, so a lying total costs nothing.
  const auto bytes = hex("FE FF FF FF FF FF FF FF FF FF FF 7F");
  auto v = decode_column_value(bytes, TdsTypeInfo::var_len(TdsVarLenType::BigVarBin, 0xFFFF), {});
  ASSERT_FALSE(v);
  EXPECT_TRUE(v.error().is_eof());
  auto total = hex("FE FF FF FF FF FF FF FF 01 00 00 00 AA FF FF FF 7F");
  auto v2 = decode_column_value(total, TdsTypeInfo::var_len(TdsVarLenType::BigVarBin, 0xFFFF), {});
  ASSERT_FALSE(v2);
  EXPECT_EQ(v2.error().message, "PLP value exceeds the maximum supported size of 2147483647 bytes");
}

TEST(SqlVariantDecode, HeaderAndBaseTypeChecks) {
  const Case cases[] = {
      {"62 10 1F 00 00", "00 00 00 00", "String(None)"},
      {"62 10 1F 00 00", "01 00 00 00", "sql_variant: invalid total length 1"},
      {"62 10 1F 00 00", "02 00 00 00 38 00 2A 00 00 00", "I32(Some(42))"},
      {"62 10 1F 00 00", "06 00 00 00 38 00 2A 00 00 00", "I32(Some(42))"},
      {"62 10 1F 00 00", "07 00 00 00 38 01 00 2A 00 00 00", "sql_variant: fixed base type Int4 must not carry property bytes"},
      {"62 10 1F 00 00", "03 00 00 00 25 00 00", "sql_variant: unknown base type 0x25"},
      {"62 10 1F 00 00", "03 00 00 00 26 00 00", "sql_variant: unsupported base type Intn"},
      {"62 10 1F 00 00", "08 00 00 00 E7 05 00 00 00 00 00 00", "sql_variant: expected 7 property byte(s), got 5"},
      {"62 10 1F 00 00", "0C 00 00 00 E7 07 00 00 00 00 00 40 1F 61 00 62", "sql_variant: invalid nchar length"},
      {"62 10 1F 00 00", "11 00 00 00 24 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", "sql_variant: expected value length 16, got 15"},
      {"62 10 1F 00 00", "12 00 00 00 24 00 01 02 03 04 05 06 07 08", "sql_variant: short guid"},
      {"62 10 1F 00 00", "06 00 00 00 2B 01 07 00 00 00", "sql_variant: datetimeoffset value too short"},
      {"62 10 1F 00 00", "0B 00 00 00 6A 02 0A 27 01 00 00 00 00", "sql_variant: invalid numeric scale 39"},
      {"62 10 1F 00 00", "0A 00 00 00 6A 02 0A 02 01 00 00 00 00 00", "sql_variant: invalid numeric magnitude length 5"},
      {"62 10 1F 00 00", "09 00 00 00 6A 02 0A 02 01 D2 04 00 00", "Numeric(Some(12.34))"},
      {"62 10 1F 00 00", "0D 00 00 00 E7 07 00 00 00 00 00 40 1F 61 00 62 00", "String(Some(\"ab\"))"},
      {"62 10 1F 00 00", "0A 00 00 00 A7 07 00 00 00 00 01 40 1F 41", "encoding: unspported encoding (LCID: 0x00, sort ID: 1)"},
      {"62 10 1F 00 00", "0A 00 00 00 A7 07 00 00 00 00 C8 40 1F 82", "sql_variant: invalid sequence"},
      {"62 10 1F 00 00", "04 00 00 00 2A 01 07 00", "sql_variant: datetime2 value too short"},
      {"62 10 1F 00 00", "08 01 00 00 2B 01 07", "sql_variant: datetimeoffset time length too large"},
      {"62 10 1F 00 00", "04 00 00 00 6A 02 0A 02", "sql_variant: empty numeric value"},
      {"62 10 1F 00 00", "09 00 00 00 6A 02 0A 02 02 D2 04 00 00", "sql_variant: invalid numeric sign"},
      {"62 10 1F 00 00", "15 00 00 00 6A 02 26 02 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80",
       "sql_variant: numeric magnitude out of range"},
  };
  for (const auto& c : cases) check(c);
  // A value of 8,000 bytes is the largest a variant may hold.
  Bytes big = hex("44 1F 00 00 A5 02 40 1F");
  big.resize(big.size() + 8000, 0x11);
  auto ok = decode_column_value(big, TdsTypeInfo::var_len(TdsVarLenType::SSVariant, 8016), {});
  ASSERT_TRUE(ok);
  Bytes too_big = hex("45 1F 00 00 A5 02 40 1F");
  too_big.resize(too_big.size() + 8001, 0x11);
  auto bad = decode_column_value(too_big, TdsTypeInfo::var_len(TdsVarLenType::SSVariant, 8016), {});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "sql_variant: value length 8001 exceeds the maximum");
}

}  // namespace
}  // namespace quorvane
