#include <gtest/gtest.h>

#include "support/tds/hex.hpp"
#include "quorvane/tds/column_encode.hpp"
#include "quorvane/tds/rpc_request.hpp"

namespace quorvane {
namespace {

using test::hex;
using test::to_hex;

std::string self(const TdsColumnData& v) {
  Bytes out;
  auto s = encode_column(v, out, nullptr);
  return s ? to_hex(out) : "error: " + s.error().message;
}

std::string declared(const TdsColumnData& v, const TdsTypeInfo& ty) {
  Bytes out;
  auto s = encode_column(v, out, &ty);
  return s ? to_hex(out) : "error: " + s.error().message;
}

TdsNumeric num(i128 v, std::uint8_t scale) { return TdsNumeric::new_with_scale(v, scale); }

TEST(ColumnEncode, SelfDescribingParameters) {
  EXPECT_EQ(self(TdsColumnData::i32(7)), "26 04 04 07 00 00 00");
  EXPECT_EQ(self(TdsColumnData::null(ColumnKind::I32)), "26 04 00");
  EXPECT_EQ(self(TdsColumnData::null(ColumnKind::String)), "1F");
  EXPECT_EQ(self(TdsColumnData::bit(true)), "68 01 01 01");
  EXPECT_EQ(self(TdsColumnData::guid(Guid{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC,
                                          0xDD, 0xEE, 0xFF})),
            "24 10 10 33 22 11 00 55 44 77 66 88 99 AA BB CC DD EE FF");
  EXPECT_EQ(self(TdsColumnData::numeric(num(12345, 2))), "6C 05 05 02 05 01 39 30 00 00");
  EXPECT_EQ(self(TdsColumnData::string("ab")), "E7 40 1F 00 00 00 00 00 04 00 61 00 62 00");
  EXPECT_EQ(self(TdsColumnData::xml(XmlData{"", nullptr})), "F1 00 FE FF FF FF FF FF FF FF 00 00 00 00");
  EXPECT_EQ(self(TdsColumnData::xml(XmlData{"a", nullptr})),
            "F1 00 FE FF FF FF FF FF FF FF 02 00 00 00 61 00 00 00 00 00");
  EXPECT_EQ(self(TdsColumnData::time(Time{1, 9})), "error: timen: invalid scale 9");
}

TEST(ColumnEncode, StringAndBinaryThresholds) {
  Bytes out;
  ASSERT_TRUE(encode_column(TdsColumnData::string(std::string(4000, 'x')), out, nullptr));
  EXPECT_EQ(to_hex(Bytes(out.begin(), out.begin() + 10)), "E7 40 1F 00 00 00 00 00 40 1F");
  out.clear();
  ASSERT_TRUE(encode_column(TdsColumnData::string(std::string(4001, 'x')), out, nullptr));
  EXPECT_EQ(to_hex(Bytes(out.begin(), out.begin() + 20)),
            "E7 FF FF 00 00 00 00 00 FE FF FF FF FF FF FF FF 42 1F 00 00");
  EXPECT_EQ(to_hex(Bytes(out.end() - 4, out.end())), "00 00 00 00");
  std::string wide;
  for (int i = 0; i < 2000; ++i) wide += "\xE2\x82\xAC";  // 6000 UTF-8 bytes, 4000 UTF-16 bytes
  out.clear();
  ASSERT_TRUE(encode_column(TdsColumnData::string(wide), out, nullptr));
  EXPECT_EQ(out[1], 0xFF);
  out.clear();
  ASSERT_TRUE(encode_column(TdsColumnData::binary(Bytes(8000, 1)), out, nullptr));
  EXPECT_EQ(to_hex(Bytes(out.begin(), out.begin() + 5)), "A5 40 1F 40 1F");
  out.clear();
  ASSERT_TRUE(encode_column(TdsColumnData::binary(Bytes(8001, 1)), out, nullptr));
  EXPECT_EQ(to_hex(Bytes(out.begin(), out.begin() + 3)), "A5 FF FF");
  EXPECT_EQ(self(TdsColumnData::null(ColumnKind::Binary)), "1F");
}

TEST(SqlTypeDeclaration, FollowsTheValue) {
  struct Case {
    TdsColumnData value;
    const char* decl;
  };
  const Case cases[] = {
      {TdsColumnData::u8(1), "tinyint"},
      {TdsColumnData::i64(1), "bigint"},
      {TdsColumnData::f32(1), "float(24)"},
      {TdsColumnData::string(std::string(4000, 'a')), "nvarchar(4000)"},
      {TdsColumnData::string(std::string(4001, 'a')), "nvarchar(max)"},
      {TdsColumnData::null(ColumnKind::String), "nvarchar(4000)"},
      {TdsColumnData::binary(Bytes(8000)), "varbinary(8000)"},
      {TdsColumnData::null(ColumnKind::Binary), "varbinary(max)"},
      {TdsColumnData::numeric(num(5, 2)), "numeric(3,2)"},
      {TdsColumnData::numeric(num(12345, 2)), "numeric(5,2)"},
      {TdsColumnData::null(ColumnKind::Numeric), "numeric"},
      {TdsColumnData::datetimeoffset({}), "datetimeoffset"},
  };
  for (const auto& c : cases) EXPECT_EQ(sql_type_declaration(c.value), c.decl) << c.value.debug();
}

TEST(ColumnEncode, DeclaredTypesCheckWhatTheyAccept) {
  const Collation latin{0x00D00409, 52};
  const auto intn4 = TdsTypeInfo::var_len(TdsVarLenType::Intn, 4);
  EXPECT_EQ(declared(TdsColumnData::null(ColumnKind::I32), intn4), "00");
  EXPECT_EQ(declared(TdsColumnData::i16(3), intn4), "02 03 00");
  EXPECT_EQ(declared(TdsColumnData::null(ColumnKind::I32), TdsTypeInfo(TdsFixedLenType::Int4)),
            "error: invalid data type, expecting Some(FixedLen(Int4)) but found I32(None)");
  EXPECT_EQ(declared(TdsColumnData::string(std::string(9, 'a')), TdsTypeInfo::var_len(TdsVarLenType::BigVarChar, 8, latin)),
            "error: Encoded string length 9 exceed column limit 8");
  EXPECT_EQ(declared(TdsColumnData::string(std::string(9, 'a')), TdsTypeInfo::var_len(TdsVarLenType::NVarchar, 16, latin)),
            "error: Encoded string length 18 exceed column limit 16");
  EXPECT_EQ(declared(TdsColumnData::string(""), TdsTypeInfo::var_len(TdsVarLenType::BigVarChar, 0xFFFF, latin)),
            "FE FF FF FF FF FF FF FF 00 00 00 00");
  EXPECT_EQ(declared(TdsColumnData::string("\xE2\x82\xAC"), TdsTypeInfo::var_len(TdsVarLenType::BigVarChar, 10, latin)),
            "01 00 80");
  EXPECT_EQ(declared(TdsColumnData::string("\xE4\xB8\x80"), TdsTypeInfo::var_len(TdsVarLenType::BigVarChar, 10, latin)),
            "error: unrepresentable character");
  EXPECT_EQ(declared(TdsColumnData::string("a"), TdsTypeInfo::var_len(TdsVarLenType::BigVarChar, 10)),
            "error: string column missing collation");
  EXPECT_EQ(declared(TdsColumnData::binary(Bytes(3)), TdsTypeInfo::var_len(TdsVarLenType::BigVarBin, 2)),
            "error: Binary length 3 exceed column limit 2");
  const TdsTypeInfo dec1(VarLenPrecision{TdsVarLenType::Decimaln, 17, 10, 1});
  const TdsTypeInfo dec4(VarLenPrecision{TdsVarLenType::Decimaln, 17, 10, 4});
  EXPECT_EQ(declared(TdsColumnData::numeric(num(125, 2)), dec1), "05 01 0D 00 00 00");
  EXPECT_EQ(declared(TdsColumnData::numeric(num(-125, 2)), dec1), "05 00 0D 00 00 00");
  EXPECT_EQ(declared(TdsColumnData::numeric(num(124, 2)), dec1), "05 01 0C 00 00 00");
  EXPECT_EQ(declared(TdsColumnData::numeric(num(125, 2)), dec4), "05 01 D4 30 00 00");
  const TdsTypeInfo dec38(VarLenPrecision{TdsVarLenType::Numericn, 17, 38, 38});
  EXPECT_EQ(declared(TdsColumnData::numeric(num(pow10_i128(38), 0)), dec38), "error: numeric rescale overflow");
  // datetime2 at scale 7 into a column of scale 3: increments divided by 10,000.
  const auto dt2_3 = TdsTypeInfo::var_len(TdsVarLenType::Datetime2, 3);
  EXPECT_EQ(declared(TdsColumnData::datetime2(DateTime2{Date{1}, Time{123456789, 7}}), dt2_3), "07 39 30 00 00 01 00 00");
  const auto dt2_7 = TdsTypeInfo::var_len(TdsVarLenType::Datetime2, 7);
  EXPECT_EQ(declared(TdsColumnData::datetime2(DateTime2{Date{1}, Time{1, 0}}), dt2_7), "08 80 96 98 00 00 01 00 00");
  EXPECT_EQ(declared(TdsColumnData::xml(XmlData{"a", nullptr}), TdsTypeInfo::var_len(TdsVarLenType::SSVariant, 8016)),
            "error: sql_variant: xml is not a valid sql_variant base type");
  EXPECT_EQ(declared(TdsColumnData::f64(1.0), TdsTypeInfo(TdsFixedLenType::Money)), "00 00 00 00 10 27 00 00");
}

TEST(SqlVariantEncode, WritesBaseTypeAndProperties) {
  const auto enc = [](const TdsColumnData& v) {
    Bytes out;
    auto s = encode_sql_variant(out, v);
    return s ? to_hex(out) : "error: " + s.error().message + (out.empty() ? "" : " (bytes left)");
  };
  EXPECT_EQ(enc(TdsColumnData::i32(7)), "06 00 00 00 38 00 07 00 00 00");
  EXPECT_EQ(enc(TdsColumnData::null(ColumnKind::I32)), "00 00 00 00");
  EXPECT_EQ(enc(TdsColumnData::null(ColumnKind::Xml)), "00 00 00 00");
  EXPECT_EQ(enc(TdsColumnData::string("ab")), "0D 00 00 00 E7 07 00 00 00 00 00 40 1F 61 00 62 00");
  EXPECT_EQ(enc(TdsColumnData::numeric(num(15, 1))), "09 00 00 00 6C 02 02 01 01 0F 00 00 00");
  EXPECT_EQ(enc(TdsColumnData::string(std::string(4001, 'a'))), "error: sql_variant: string of 8002 bytes exceeds the 8000 byte limit");
  EXPECT_EQ(enc(TdsColumnData::date(Date{16777216})), "error: date day count 16777216 is out of the 3-byte range");
  Bytes ok;
  EXPECT_TRUE(encode_sql_variant(ok, TdsColumnData::string(std::string(4000, 'a'))));
}

TEST(TdsRpcRequest, SpExecuteSqlBody) {
  TdsRpcRequest req;
  req.procedure.id = kSpExecuteSql;
  req.params.push_back({"stmt", 0, TdsColumnData::string("x")});
  Bytes out;
  ASSERT_TRUE(req.encode(out));
  EXPECT_EQ(to_hex(out),
            "16 00 00 00 12 00 00 00 02 00 00 00 00 00 00 00 00 00 01 00 00 00 FF FF 0A 00 00 00 "
            "04 73 00 74 00 6D 00 74 00 00 E7 40 1F 00 00 00 00 00 02 00 78 00");

  TdsRpcRequest named;
  named.procedure.name = "p";
  named.transaction_descriptor = 0x1122334455667788ull;
  out.clear();
  ASSERT_TRUE(named.encode(out));
  EXPECT_EQ(to_hex(Bytes(out.begin() + 10, out.end())), "88 77 66 55 44 33 22 11 01 00 00 00 01 00 70 00 00 00");

  named.procedure.name = std::string(65536, 'a');
  out.clear();
  auto s = named.encode(out);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message, "RPC procedure name is too long (65536 UTF-16 code units, max 65535)");
  named.procedure.name = std::string(65535, 'a');
  out.clear();
  EXPECT_TRUE(named.encode(out));

  TdsRpcRequest long_param;
  long_param.procedure.id = 10;
  long_param.params.push_back({std::string(256, 'p'), 0, TdsColumnData::i32(1)});
  out.clear();
  s = long_param.encode(out);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message, "string is too long for a B_VARCHAR (256 UTF-16 code units, max 255)");
}

TEST(TdsTvp, WritesMetadataAndRows) {
  TdsTvp empty;
  empty.schema = "dbo";
  empty.type_name = "t";
  Bytes out;
  ASSERT_TRUE(empty.encode(out));
  EXPECT_EQ(to_hex(out), "F3 00 03 64 00 62 00 6F 00 01 74 00 FF FF 00 00");

  TdsTvp two;
  two.type_name = "t";
  MetaDataColumn col;
  col.base.ty = TdsTypeInfo::var_len(TdsVarLenType::Intn, 4);
  col.col_name = "ignored";
  two.columns = std::vector<MetaDataColumn>{col, col};
  two.rows.push_back({TdsColumnData::i32(1), TdsColumnData::null(ColumnKind::I32)});
  out.clear();
  ASSERT_TRUE(two.encode(out));
  EXPECT_EQ(to_hex(out), "F3 00 00 01 74 00 02 00 00 00 00 00 00 00 26 04 00 00 00 00 00 00 00 26 04 00 00 01 04 01 00 00 00 00 00");

  two.rows.push_back({TdsColumnData::i32(1), TdsColumnData::i32(2), TdsColumnData::i32(3)});
  out.clear();
  EXPECT_FALSE(two.encode(out));
}

}  // namespace
}  // namespace quorvane
