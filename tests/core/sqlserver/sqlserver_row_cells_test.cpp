// Reading catalog rows by position, and the labels of column types.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/sqlserver/sqlserver_identifiers.hpp"
#include "core/sqlserver/sqlserver_row_cells.hpp"
#include "core/sqlserver/sqlserver_type_label.hpp"

namespace ondrel::sqlserver {
namespace {

using quorvane::ColumnKind;
using quorvane::TdsColumnData;
using quorvane::TdsNumeric;

quorvane::TdsRow row_of(std::vector<TdsColumnData> values) {
  auto columns = std::make_shared<std::vector<quorvane::TdsColumn>>(values.size());
  return quorvane::TdsRow{std::move(values), std::move(columns), 0};
}

TEST(SqlServerRowCells, WholeNumbers) {
  struct Case {
    const char* name;
    TdsColumnData value;
    std::optional<std::int64_t> expected;
  };
  const Case cases[] = {
      {"tinyint", TdsColumnData::u8(200), 200},
      {"smallint", TdsColumnData::i16(-3), -3},
      {"int", TdsColumnData::i32(1), 1},
      {"bigint minimum", TdsColumnData::i64(std::numeric_limits<std::int64_t>::min()), std::numeric_limits<std::int64_t>::min()},
      {"text with spaces", TdsColumnData::string(" 42 "), 42},
      {"text with plus", TdsColumnData::string("+7"), 7},
      {"minus zero", TdsColumnData::string("-0"), 0},
      {"fraction", TdsColumnData::string("1.5"), std::nullopt},
      {"empty text", TdsColumnData::string(""), std::nullopt},
      {"lone sign", TdsColumnData::string("-"), std::nullopt},
      {"two signs", TdsColumnData::string("+-5"), std::nullopt},
      {"over 64 bits", TdsColumnData::string("9223372036854775808"), std::nullopt},
      {"unicode spaces", TdsColumnData::string("\xE2\x80\x83" "12\xC2\xA0"), 12},
      {"decimal truncates", TdsColumnData::numeric(TdsNumeric::new_with_scale(-19, 1)), -1},
      {"decimal too large", TdsColumnData::numeric(TdsNumeric::new_with_scale(quorvane::pow10_i128(20), 0)), std::nullopt},
      {"float", TdsColumnData::f64(1.0), std::nullopt},
      {"bit", TdsColumnData::bit(true), std::nullopt},
      {"NULL", TdsColumnData::null(ColumnKind::I32), std::nullopt},
  };
  for (const auto& c : cases) {
    const auto row = row_of({c.value});
    EXPECT_EQ(sqlserver_cell_i64(row, 0), c.expected) << c.name;
  }
  EXPECT_EQ(sqlserver_cell_i64(row_of({TdsColumnData::i32(1)}), 1), std::nullopt) << "past the last column";
}

TEST(SqlServerRowCells, TruthValuesAndText) {
  struct Case {
    TdsColumnData value;
    std::optional<bool> expected;
  };
  const Case cases[] = {
      {TdsColumnData::bit(false), false}, {TdsColumnData::u8(2), true},   {TdsColumnData::i32(0), false},
      {TdsColumnData::i16(1), std::nullopt}, {TdsColumnData::i64(1), std::nullopt},
      {TdsColumnData::string("1"), std::nullopt}, {TdsColumnData::null(ColumnKind::Bit), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(sqlserver_cell_bool(row_of({c.value}), 0), c.expected) << c.value.debug();
  const auto row = row_of({TdsColumnData::string("master"), TdsColumnData::null(ColumnKind::String)});
  EXPECT_EQ(sqlserver_cell_text_at(row, 0), "master");
  EXPECT_EQ(sqlserver_cell_text_at(row, 1), std::nullopt);
  EXPECT_EQ(sqlserver_cell_text_at(row, 2), std::nullopt);
}

TEST(SqlServerTypeLabel, FromCatalogFacts) {
  struct Case {
    const char* name;
    std::int64_t length, precision, scale;
    const char* label;
  };
  const Case cases[] = {
      {"NVARCHAR", 100, 0, 0, "nvarchar(50)"}, {"nchar", -1, 0, 0, "nchar(max)"},
      {"varbinary", -1, 0, 0, "varbinary(max)"}, {"Char", 10, 0, 0, "char(10)"},
      {"DECIMAL", 9, 18, 2, "decimal(18,2)"}, {"numeric", 5, 5, 0, "numeric(5,0)"},
      {"datetime2", 8, 27, 3, "datetime2(3)"}, {"TIME", 5, 16, 7, "TIME"},
      {"DateTimeOffset", 10, 34, 0, "datetimeoffset(0)"}, {"timestamp", 8, 0, 0, "rowversion"},
      {"INT", 4, 10, 0, "INT"}, {"", 0, 0, 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(sqlserver_type_label(c.name, c.length, c.precision, c.scale), c.label) << c.name;
}

TEST(SqlServerIdentifiers, QualifiedNames) {
  EXPECT_EQ(quote_sqlserver_qualified("dbo", "Orders"), "[dbo].[Orders]");
  EXPECT_EQ(quote_sqlserver_qualified("a]b", "[x"), "[a]]b].[[x]");
  EXPECT_EQ(quote_sqlserver_qualified("", ""), "[].[]");
}

}  // namespace
}  // namespace ondrel::sqlserver
