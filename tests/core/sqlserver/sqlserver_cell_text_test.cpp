// The text of each SQL Server value kind, as grids and pages show it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/sqlserver/sqlserver_cell_text.hpp"
#include "core/sqlserver/sqlserver_identifiers.hpp"

namespace ondrel::sqlserver {
namespace {

using quorvane::TdsColumnData;
using quorvane::TdsNumeric;

quorvane::i128 pow10(int n) { return quorvane::pow10_i128(static_cast<unsigned>(n)); }

TEST(SqlServerCellText, EveryKind) {
  struct Case {
    const char* name;
    TdsColumnData value;
    std::optional<std::string> text;
  };
  quorvane::Guid guid = {0x6F, 0x96, 0x19, 0xFF, 0x8B, 0x86, 0xD0, 0x11, 0xB4, 0x2D, 0x00, 0xC0, 0x4F, 0xC9, 0x64, 0xFF};
  const std::vector<Case> cases = {
      {"tinyint", TdsColumnData::u8(255), "255"},
      {"smallint minimum", TdsColumnData::i16(-32768), "-32768"},
      {"int", TdsColumnData::i32(-7), "-7"},
      {"bigint minimum", TdsColumnData::i64(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {"bigint maximum", TdsColumnData::i64(std::numeric_limits<std::int64_t>::max()), "9223372036854775807"},
      {"bit true", TdsColumnData::bit(true), "true"},
      {"bit false", TdsColumnData::bit(false), "false"},
      {"string", TdsColumnData::string("grüße"), "grüße"},
      {"guid in upper case", TdsColumnData::guid(guid), "6F9619FF-8B86-D011-B42D-00C04FC964FF"},
      {"empty binary", TdsColumnData::binary({}), "0x"},
      {"binary", TdsColumnData::binary({0x01, 0xFF, 0xab}), "0x01FFAB"},
      {"decimal 0 scale 3", TdsColumnData::numeric(TdsNumeric::new_with_scale(0, 3)), "0.000"},
      {"decimal -1 scale 1", TdsColumnData::numeric(TdsNumeric::new_with_scale(-1, 1)), "-0.1"},
      {"decimal -5 scale 2", TdsColumnData::numeric(TdsNumeric::new_with_scale(-5, 2)), "-0.05"},
      {"money 12.5", TdsColumnData::numeric(TdsNumeric::new_with_scale(125000, 4)), "12.5000"},
      {"decimal 10^37 scale 0", TdsColumnData::numeric(TdsNumeric::new_with_scale(pow10(37), 0)),
       "1" + std::string(37, '0')},
      {"xml", TdsColumnData::xml({"<a b=\"1\"/>", nullptr}), "<a b=\"1\"/>"},
      {"datetime lowest", TdsColumnData::datetime({-53690, 0}), "1753-01-01 00:00:00.000"},
      {"datetime highest", TdsColumnData::datetime({2958463, 25919999}), "9999-12-31 23:59:59.997"},
      {"datetime fragments 1 and 2", TdsColumnData::datetime({36583, 2}), "2000-02-29 00:00:00.007"},
      {"datetime one fragment", TdsColumnData::datetime({0, 1}), "1900-01-01 00:00:00.003"},
      {"smalldatetime last minute", TdsColumnData::smalldatetime({0, 1439}), "1900-01-01 23:59:00"},
      {"date day 0", TdsColumnData::date({0}), "0001-01-01"},
      {"date", TdsColumnData::date({738951}), "2024-03-07"},
      {"date highest", TdsColumnData::date({3652058}), "9999-12-31"},
      {"time scale 0", TdsColumnData::time({36672, 0}), "10:11:12"},
      {"time scale 3", TdsColumnData::time({36672345, 3}), "10:11:12.345"},
      {"time scale 7", TdsColumnData::time({366723450000, 7}), "10:11:12.3450000"},
      {"datetime2", TdsColumnData::datetime2({{738951}, {49510123, 3}}), "2024-03-07 13:45:10.123"},
      {"datetimeoffset into the next day",
       TdsColumnData::datetimeoffset({{{738885}, {84600, 0}}, 120}), "2024-01-02 01:30:00 +02:00"},
      {"datetimeoffset into the day before",
       TdsColumnData::datetimeoffset({{{738885}, {900, 0}}, -30}), "2023-12-31 23:45:00 -00:30"},
      {"datetimeoffset UTC", TdsColumnData::datetimeoffset({{{738885}, {0, 2}}, 0}), "2024-01-01 00:00:00.00 +00:00"},
      {"NULL int", TdsColumnData::null(quorvane::ColumnKind::I32), std::nullopt},
      {"NULL string", TdsColumnData::null(quorvane::ColumnKind::String), std::nullopt},
      {"NULL datetimeoffset", TdsColumnData::null(quorvane::ColumnKind::DateTimeOffset), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(sqlserver_cell_text(c.value), c.text) << c.name;
}

TEST(SqlServerCellText, FloatsArePositionalInsideTheRangeAndScientificOutside) {
  struct Case {
    TdsColumnData value;
    const char* text;
  };
  const std::vector<Case> cases = {
      {TdsColumnData::f64(1), "1"},
      {TdsColumnData::f64(0.1), "0.1"},
      {TdsColumnData::f64(123.456), "123.456"},
      {TdsColumnData::f64(-0.0), "-0"},
      {TdsColumnData::f64(0.000001), "0.000001"},
      {TdsColumnData::f64(1e-7), "1E-7"},
      {TdsColumnData::f64(1.5e-7), "1.5E-7"},
      {TdsColumnData::f64(1e20), "100000000000000000000"},
      {TdsColumnData::f64(1e21), "1E+21"},
      {TdsColumnData::f64(1.23456789e28), "1.23456789E+28"},
      {TdsColumnData::f64(-2.5e-300), "-2.5E-300"},
      {TdsColumnData::f64(std::numeric_limits<double>::infinity()), "inf"},
      {TdsColumnData::f64(-std::numeric_limits<double>::infinity()), "-inf"},
      {TdsColumnData::f64(std::nan("")), "NaN"},
      {TdsColumnData::f32(0.1f), "0.1"},
      {TdsColumnData::f32(3.4028235e38f), "3.4028235E+38"},
      {TdsColumnData::f32(16777216.0f), "16777216"},
  };
  for (const auto& c : cases) EXPECT_EQ(sqlserver_cell_text(c.value), c.text) << c.text;
}

TEST(SqlServerCellText, LargeBinaryIsTwoDigitsPerByte) {
  const auto text = sqlserver_cell_text(TdsColumnData::binary(quorvane::Bytes(1025, 0xA5)));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->size(), 2052u);
  EXPECT_EQ(text->substr(0, 6), "0xA5A5");
}

TEST(SqlServerIdentifiers, BracketQuoting) {
  struct Case {
    const char* name;
    const char* quoted;
  };
  const Case cases[] = {{"Orders", "[Orders]"}, {"a]b", "[a]]b]"}, {"", "[]"}, {"x [y] \"z\"", "[x [y]] \"z\"]"}};
  for (const auto& c : cases) EXPECT_EQ(quote_sqlserver_ident(c.name), c.quoted) << c.name;
}

}  // namespace
}  // namespace ondrel::sqlserver
