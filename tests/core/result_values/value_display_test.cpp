// Engine values turned into SqlValues under the 256 KiB value limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/result_values/mysql_value_display.hpp"
#include "core/result_values/postgres_text_row_display.hpp"
#include "core/result_values/row_display_budget.hpp"
#include "core/result_values/sql_value_printer.hpp"
#include "core/result_values/sqlserver_value_display.hpp"
#include "core/pgwire_text_rows.hpp"

namespace ondrel::result_values {
namespace {

const SqlValue kOverLimit = SqlValue::unavailable("Value exceeds the SQL display limit (256 KiB).");
const SqlValue kNotUtf8 = SqlValue::unavailable("Value is not valid UTF-8 text.");

mywire::Column column(mywire::ColumnType type, std::uint16_t charset = 45) {
  mywire::Column c;
  c.type = type;
  c.charset = charset;
  return c;
}

TEST(MysqlValueDisplay, ByColumnTypeAndCharacterSet) {
  using T = mywire::ColumnType;
  using mywire::Bytes;
  using mywire::Decimal;
  using mywire::Text;
  const std::string_view bytes = "\x01\xFF\x7F";
  struct Case {
    const char* name;
    mywire::Value value;
    mywire::Column column;
    SqlValue shown;
  };
  const std::vector<Case> cases = {
      {"NULL", mywire::Null{}, column(T::var_string), SqlValue::null()},
      {"VARCHAR text", Text{"héllo"}, column(T::var_string), SqlValue::text("héllo")},
      {"binary VARCHAR", Bytes{"AB"}, column(T::varchar, 63), SqlValue::text("0x4142")},
      {"BLOB binary", Bytes{bytes}, column(T::blob, 63), SqlValue::text("0x01ff7f")},
      {"TINY_BLOB binary", Bytes{bytes}, column(T::tiny_blob, 63), SqlValue::text("0x01ff7f")},
      {"MEDIUM_BLOB binary", Bytes{bytes}, column(T::medium_blob, 63), SqlValue::text("0x01ff7f")},
      {"LONG_BLOB binary", Bytes{bytes}, column(T::long_blob, 63), SqlValue::text("0x01ff7f")},
      {"BINARY (STRING, charset 63)", Bytes{bytes}, column(T::string, 63), SqlValue::text("0x01ff7f")},
      {"BIT whatever the charset", Bytes{std::string_view("\x05", 1)}, column(T::bit, 45), SqlValue::text("0x05")},
      {"GEOMETRY", Bytes{std::string_view("\x00\x00\x00\x00\x01", 5)}, column(T::geometry, 45),
       SqlValue::text("0x0000000001")},
      {"same bytes in utf8mb4 are not UTF-8", Text{bytes}, column(T::var_string, 45), kNotUtf8},
      {"binary charset on a DECIMAL is not binary", Decimal{"12.50"}, column(T::newdecimal, 63), SqlValue::number("12.50")},
      {"DECIMAL text unchanged", Decimal{"-0012.500"}, column(T::decimal), SqlValue::number("-0012.500")},
      {"NEWDECIMAL", Decimal{"99999999999999999999.99"}, column(T::newdecimal), SqlValue::number("99999999999999999999.99")},
      {"TINY as text", Text{"-1"}, column(T::tiny), SqlValue::number("-1")},
      {"SHORT as text", Text{"7"}, column(T::short_), SqlValue::number("7")},
      {"LONG as text", Text{"7"}, column(T::long_), SqlValue::number("7")},
      {"INT24 as text", Text{"7"}, column(T::int24), SqlValue::number("7")},
      {"LONGLONG as text", Text{"18446744073709551615"}, column(T::longlong), SqlValue::number("18446744073709551615")},
      {"FLOAT as text", Text{"1.5"}, column(T::float_), SqlValue::number("1.5")},
      {"DOUBLE as text", Text{"1e300"}, column(T::double_), SqlValue::number("1e300")},
      {"YEAR as text", Text{"2024"}, column(T::year), SqlValue::number("2024")},
      {"JSON", Text{R"({"a": 1})"}, column(T::json), SqlValue::json(R"({"a": 1})")},
      {"JSON in the binary charset", Bytes{R"({"a": 1})"}, column(T::json, 63), SqlValue::json(R"({"a": 1})")},
      {"DATE as text", Text{"2024-03-07"}, column(T::date), SqlValue::text("2024-03-07")},
      {"signed integer", std::int64_t{-9223372036854775807 - 1}, column(T::longlong), SqlValue::number("-9223372036854775808")},
      {"unsigned integer", std::uint64_t{18446744073709551615u}, column(T::longlong), SqlValue::number("18446744073709551615")},
      {"double", 0.1, column(T::double_), SqlValue::number("0.1")},
      {"double without exponent", 1e21, column(T::double_), SqlValue::number("1000000000000000000000")},
      {"small double without exponent", 1.5e-7, column(T::double_), SqlValue::number("0.00000015")},
      {"float in its own digits", 0.1f, column(T::float_), SqlValue::number("0.1")},
      {"DATE still shows a time", mywire::Date{2024, 3, 7}, column(T::date), SqlValue::text("2024-03-07 00:00:00.000000")},
      {"DATETIME", mywire::DateTime{{999, 12, 31}, 23, 59, 59, 999999}, column(T::datetime),
       SqlValue::text("0999-12-31 23:59:59.999999")},
      {"TIME over a day, negative", mywire::Time{true, 26, 3, 4, 0}, column(T::time), SqlValue::text("-26:03:04.000000")},
      {"TIME lowest", mywire::Time{true, 838, 59, 59, 0}, column(T::time), SqlValue::text("-838:59:59.000000")},
      {"TIME with microseconds", mywire::Time{false, 0, 0, 1, 5}, column(T::time), SqlValue::text("0:00:01.000005")},
  };
  for (const auto& c : cases) EXPECT_EQ(mysql_value_for_display(c.value, c.column, kSqlValueDisplayLimit), c.shown) << c.name;
}

TEST(MysqlValueDisplay, LimitCountsTheRawBytes) {
  using T = mywire::ColumnType;
  const std::string at_limit(262'144, 'a');
  const std::string over_limit = at_limit + "a";
  EXPECT_EQ(mysql_value_for_display(mywire::Text{at_limit}, column(T::blob), kSqlValueDisplayLimit), SqlValue::text(at_limit));
  EXPECT_EQ(mysql_value_for_display(mywire::Text{over_limit}, column(T::blob), kSqlValueDisplayLimit), kOverLimit);
  // Checked before the UTF-8 test and before hexadecimal: the raw length is what counts.
  const std::string invalid(262'145, '\xFF');
  EXPECT_EQ(mysql_value_for_display(mywire::Text{invalid}, column(T::var_string), kSqlValueDisplayLimit), kOverLimit);
  const std::string blob_bytes(200'000, '\x0F');
  const SqlValue blob = mysql_value_for_display(mywire::Bytes{blob_bytes}, column(T::blob, 63), kSqlValueDisplayLimit);
  ASSERT_EQ(blob.kind(), SqlValueKind::text);
  EXPECT_EQ(blob.text().size(), 400'002u);
  EXPECT_EQ(blob.text().substr(0, 6), "0x0f0f");
  // A run with lifted limits shows everything.
  EXPECT_EQ(mysql_value_for_display(mywire::Text{over_limit}, column(T::blob), kNoValueLimit), SqlValue::text(over_limit));
}

TEST(SqlServerValueDisplay, ByKind) {
  using quorvane::ColumnKind;
  using quorvane::TdsColumnData;
  struct Case {
    const char* name;
    TdsColumnData value;
    SqlValue shown;
  };
  const std::vector<Case> cases = {
      {"int", TdsColumnData::i32(42), SqlValue::number("42")},
      {"bigint", TdsColumnData::i64(-1), SqlValue::number("-1")},
      {"tinyint", TdsColumnData::u8(7), SqlValue::number("7")},
      {"float", TdsColumnData::f64(1e21), SqlValue::number("1E+21")},
      {"decimal", TdsColumnData::numeric(quorvane::TdsNumeric::new_with_scale(12345, 2)), SqlValue::number("123.45")},
      {"bit", TdsColumnData::bit(true), SqlValue::boolean(true)},
      {"bit NULL is null, not false", TdsColumnData::null(ColumnKind::Bit), SqlValue::null()},
      {"int NULL", TdsColumnData::null(ColumnKind::I32), SqlValue::null()},
      {"string", TdsColumnData::string("abc"), SqlValue::text("abc")},
      {"binary in upper case", TdsColumnData::binary({0x01, 0xFF}), SqlValue::text("0x01FF")},
      {"guid", TdsColumnData::guid({}), SqlValue::text("00000000-0000-0000-0000-000000000000")},
      {"date", TdsColumnData::date({0}), SqlValue::text("0001-01-01")},
      {"xml", TdsColumnData::xml({"<r/>", nullptr}), SqlValue::text("<r/>")},
  };
  for (const auto& c : cases) EXPECT_EQ(sqlserver_value_for_display(c.value, kSqlValueDisplayLimit), c.shown) << c.name;
}

TEST(SqlServerValueDisplay, LimitCountsTheShownText) {
  using quorvane::TdsColumnData;
  const std::string at_limit(262'144, 'a');
  EXPECT_EQ(sqlserver_value_for_display(TdsColumnData::string(at_limit), kSqlValueDisplayLimit), SqlValue::text(at_limit));
  EXPECT_EQ(sqlserver_value_for_display(TdsColumnData::string(at_limit + "a"), kSqlValueDisplayLimit), kOverLimit);
  // 200,000 bytes show as 400,002 characters: over the limit, unlike MySQL, which counts raw bytes.
  EXPECT_EQ(sqlserver_value_for_display(TdsColumnData::binary(quorvane::Bytes(200'000, 1)), kSqlValueDisplayLimit), kOverLimit);
  // 131,071 bytes show as exactly 262,144 characters.
  const SqlValue largest = sqlserver_value_for_display(TdsColumnData::binary(quorvane::Bytes(131'071, 1)), kSqlValueDisplayLimit);
  ASSERT_EQ(largest.kind(), SqlValueKind::text);
  EXPECT_EQ(largest.text().size(), 262'144u);
  EXPECT_EQ(sqlserver_value_for_display(TdsColumnData::binary(quorvane::Bytes(131'072, 1)), kSqlValueDisplayLimit), kOverLimit);
  EXPECT_EQ(sqlserver_value_for_display(TdsColumnData::xml({at_limit + "a", nullptr}), kSqlValueDisplayLimit), kOverLimit);
  // Numbers are never tested against the limit.
  EXPECT_EQ(sqlserver_value_for_display(TdsColumnData::i32(12345), 2), SqlValue::number("12345"));
  EXPECT_EQ(sqlserver_value_for_display(TdsColumnData::date({0}), 5), kOverLimit);
}

TEST(SqlServerResultColumn, TypeNamesAndUnnamedColumns) {
  using quorvane::TdsFixedLenType;
  using quorvane::TdsTypeInfo;
  using quorvane::TdsVarLenType;
  struct Case {
    TdsTypeInfo type;
    const char* name;
  };
  const std::vector<Case> cases = {
      {TdsTypeInfo(TdsFixedLenType::Null), "null"},
      {TdsTypeInfo(TdsFixedLenType::Bit), "bit"},
      {TdsTypeInfo(TdsFixedLenType::Int1), "tinyint"},
      {TdsTypeInfo(TdsFixedLenType::Int2), "smallint"},
      {TdsTypeInfo(TdsFixedLenType::Int4), "int"},
      {TdsTypeInfo(TdsFixedLenType::Int8), "bigint"},
      {TdsTypeInfo(TdsFixedLenType::Datetime4), "smalldatetime"},
      {TdsTypeInfo(TdsFixedLenType::Float4), "real"},
      {TdsTypeInfo(TdsFixedLenType::Float8), "float"},
      {TdsTypeInfo(TdsFixedLenType::Money), "money"},
      {TdsTypeInfo(TdsFixedLenType::Datetime), "datetime"},
      {TdsTypeInfo(TdsFixedLenType::Money4), "smallmoney"},
      {TdsTypeInfo::var_len(TdsVarLenType::Guid, 16), "uniqueidentifier"},
      {TdsTypeInfo::var_len(TdsVarLenType::Intn, 8), "int"},
      {TdsTypeInfo::var_len(TdsVarLenType::Bitn, 1), "bit"},
      {TdsTypeInfo(quorvane::VarLenPrecision{TdsVarLenType::Decimaln, 9, 18, 2}), "decimal"},
      {TdsTypeInfo(quorvane::VarLenPrecision{TdsVarLenType::Numericn, 9, 18, 2}), "numeric"},
      {TdsTypeInfo::var_len(TdsVarLenType::Floatn, 4), "float"},
      {TdsTypeInfo::var_len(TdsVarLenType::Money, 8), "money"},
      {TdsTypeInfo::var_len(TdsVarLenType::Datetimen, 4), "datetime"},
      {TdsTypeInfo::var_len(TdsVarLenType::Daten, 3), "date"},
      {TdsTypeInfo::var_len(TdsVarLenType::Timen, 7), "time"},
      {TdsTypeInfo::var_len(TdsVarLenType::Datetime2, 7), "datetime2"},
      {TdsTypeInfo::var_len(TdsVarLenType::DatetimeOffsetn, 7), "datetimeoffset"},
      {TdsTypeInfo::var_len(TdsVarLenType::BigVarBin, 8000), "varbinary"},
      {TdsTypeInfo::var_len(TdsVarLenType::BigVarChar, 8000), "varchar"},
      {TdsTypeInfo::var_len(TdsVarLenType::BigBinary, 16), "binary"},
      {TdsTypeInfo::var_len(TdsVarLenType::BigChar, 10), "char"},
      {TdsTypeInfo::var_len(TdsVarLenType::NVarchar, 100), "nvarchar"},
      {TdsTypeInfo::var_len(TdsVarLenType::NChar, 20), "nchar"},
      {TdsTypeInfo(quorvane::XmlTypeInfo{}), "xml"},
      {TdsTypeInfo(quorvane::UdtInfo{}), "udt"},
      {TdsTypeInfo::var_len(TdsVarLenType::Text, 0), "text"},
      {TdsTypeInfo::var_len(TdsVarLenType::Image, 0), "image"},
      {TdsTypeInfo::var_len(TdsVarLenType::NText, 0), "ntext"},
      {TdsTypeInfo::var_len(TdsVarLenType::SSVariant, 8016), "sql_variant"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sqlserver_result_column("c", c.type), (SqlColumnMetadata{"c", c.name, std::nullopt, std::nullopt})) << c.name;
  }
  EXPECT_EQ(sqlserver_result_column("", TdsTypeInfo(TdsFixedLenType::Int4)).name, "(No column name)");
}

// A batch of text rows as a simple query delivers them.
pgwire::RowBatch text_rows(const std::vector<ondrel::testing::TextRow>& rows) {
  pgwire::RowBatch batch;
  batch.set_column_count(rows.empty() ? 0 : rows.front().size());
  ondrel::testing::append_text_rows(batch, rows);
  return batch;
}

TEST(PostgresTextRowDisplay, NullTextAndTheLimitWithinTheColumnRange) {
  const std::string at_limit(262'144, 'x');
  const auto batch = text_rows({{"skipped", std::nullopt, "42", at_limit, at_limit + "x", "after"}});
  RowDisplayBudget budget = RowDisplayBudget::unlimited();
  std::vector<SqlValue> out = {SqlValue::text("already there")};
  postgres_text_row_for_display(batch, 0, 1, 5, kSqlValueDisplayLimit, budget, out);
  EXPECT_EQ(out, (std::vector<SqlValue>{SqlValue::text("already there"), SqlValue::null(), SqlValue::text("42"),
                                        SqlValue::text(at_limit), kOverLimit}));
}

TEST(PostgresTextRowDisplay, EachValueIsChargedAgainstTheRowBudget) {
  const std::string big(250'000, 'x');
  const auto batch = text_rows({{big, big, big, std::nullopt}});
  RowDisplayBudget budget = RowDisplayBudget::for_sql_runs();
  std::vector<SqlValue> out;
  postgres_text_row_for_display(batch, 0, 0, 4, kNoValueLimit, budget, out);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].kind(), SqlValueKind::text);
  EXPECT_EQ(out[1].kind(), SqlValueKind::text);
  EXPECT_EQ(out[2], SqlValue::unavailable("Value exceeds the SQL row display budget."));
  EXPECT_EQ(out[3], SqlValue::null());
}

}  // namespace
}  // namespace ondrel::result_values
