// Rows split into cells, and cells decoded into typed values for every column type, from the text
// and the binary forms.

#include <gtest/gtest.h>

#include <vector>

#include "mywire/protocol.hpp"
#include "mywire/value.hpp"
#include "wire_bytes.hpp"

namespace mywire::test {
namespace {

Column column(ColumnType type, std::uint16_t flags = 0, std::uint16_t charset = 45) {
  Column c;
  c.type = type;
  c.flags = flags;
  c.charset = charset;
  return c;
}

TEST(Rows, TextRowsSplitIntoCellsAndBadRowsAreRefusedWhole) {
  RowBatch batch;
  batch.reset(3, RowFormat::text);
  ASSERT_TRUE(batch.append_text_row(lenstr("1") + bytes({0xFB}) + lenstr("")));
  ASSERT_TRUE(batch.append_text_row(lenstr(std::string(300, 'x')) + lenstr("b") + lenstr("c")));
  ASSERT_EQ(batch.size(), 2u);
  EXPECT_EQ(batch.cell(0, 0), "1");
  EXPECT_EQ(batch.cell(0, 1), std::nullopt);
  EXPECT_EQ(batch.cell(0, 2), "");
  EXPECT_EQ(batch.cell(1, 0)->size(), 300u);

  struct Case {
    const char* name;
    std::string payload;
    std::string error;
  };
  const Case cases[] = {
      {"too few values", lenstr("1") + lenstr("2"), "malformed row: it has fewer values than the result set has columns"},
      {"too many values", lenstr("1") + lenstr("2") + lenstr("3") + lenstr("4"), "malformed row: it has more values than the result set has columns"},
      {"value past the end", lenstr("1") + lenstr("2") + bytes({0x09}) + "abc", "malformed row: a value is longer than the rest of the row"},
      {"huge length", lenstr("1") + lenstr("2") + bytes({0xFE}) + le(~0ull, 8), "malformed row: a value is longer than the rest of the row"},
      {"cut length", lenstr("1") + lenstr("2") + bytes({0xFC, 0x01}), "malformed row: a value's length is cut short or uses an invalid prefix"},
      {"reserved prefix", lenstr("1") + lenstr("2") + bytes({0xFF}), "malformed row: a value's length is cut short or uses an invalid prefix"},
  };
  for (const auto& c : cases) {
    auto added = batch.append_text_row(c.payload);
    ASSERT_FALSE(added) << c.name;
    EXPECT_EQ(added.error().text, c.error) << c.name;
    EXPECT_EQ(batch.size(), 2u) << c.name << ": a refused row leaves nothing behind";
  }
}

TEST(Rows, BinaryRowsUseTheColumnTypesForWidths) {
  const std::vector<Column> columns{column(ColumnType::longlong), column(ColumnType::var_string), column(ColumnType::tiny),
                                    column(ColumnType::datetime), column(ColumnType::double_)};
  RowBatch batch;
  batch.reset(columns.size(), RowFormat::binary);
  // NULL bitmap, offset by two bits: column 2 (the tiny) is NULL -> bit 4.
  const std::string row = bytes({0x00, 0x10}) + le(5, 8) + lenstr("hi") + bytes({7}) + le(2024, 2) + bytes({2, 29, 13, 45, 1}) + le(0x4000000000000000, 8);
  ASSERT_TRUE(batch.append_binary_row(row, columns));
  EXPECT_EQ(batch.cell(0, 0), le(5, 8));
  EXPECT_EQ(batch.cell(0, 1), "hi");
  EXPECT_EQ(batch.cell(0, 2), std::nullopt);
  EXPECT_EQ(batch.cell(0, 3)->size(), 7u);

  auto cut = batch.append_binary_row(row.substr(0, row.size() - 3), columns);
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().text, "malformed row: a value is longer than the rest of the row");
  auto extra = batch.append_binary_row(row + "z", columns);
  ASSERT_FALSE(extra);
  EXPECT_EQ(extra.error().text, "malformed row: it has bytes after its last value");
  auto headless = batch.append_binary_row(bytes({0x00}), columns);
  ASSERT_FALSE(headless);
  EXPECT_EQ(headless.error().text, "malformed row: its header or NULL bitmap is cut short");
  EXPECT_EQ(batch.size(), 1u);
}

struct TextCase {
  const char* name;
  Column column;
  std::string text;
  Value expected;
};

TEST(Values, FromTextForEveryType) {
  const TextCase cases[] = {
      {"tinyint", column(ColumnType::tiny), "-128", std::int64_t{-128}},
      {"bigint", column(ColumnType::longlong), "-9223372036854775808", std::int64_t{INT64_MIN}},
      {"bigint unsigned", column(ColumnType::longlong, column_flag::unsigned_), "18446744073709551615", std::uint64_t{UINT64_MAX}},
      {"year", column(ColumnType::year, column_flag::unsigned_), "2024", std::uint64_t{2024}},
      {"float", column(ColumnType::float_), "1.5", 1.5f},
      {"double", column(ColumnType::double_), "-2.5e-300", -2.5e-300},
      {"decimal", column(ColumnType::newdecimal), "-12345678901234567890.125", Decimal{"-12345678901234567890.125"}},
      {"varchar", column(ColumnType::var_string), "héllo", Text{"héllo"}},
      {"varbinary", column(ColumnType::var_string, 0, binary_charset), std::string("\x00\xff", 2), Bytes{std::string_view("\x00\xff", 2)}},
      {"blob", column(ColumnType::blob, column_flag::blob, binary_charset), "b", Bytes{"b"}},
      {"text", column(ColumnType::blob, column_flag::blob), "t", Text{"t"}},
      {"json marked binary", column(ColumnType::json, 0, binary_charset), "{}", Text{"{}"}},
      {"enum", column(ColumnType::string, column_flag::enum_), "red", Text{"red"}},
      {"bit", column(ColumnType::bit, 0, binary_charset), "\x05", Bytes{"\x05"}},
      {"geometry", column(ColumnType::geometry, 0, binary_charset), "gg", Bytes{"gg"}},
      {"date", column(ColumnType::date), "2024-02-29", Date{2024, 2, 29}},
      {"zero date", column(ColumnType::date), "0000-00-00", Date{0, 0, 0}},
      {"datetime", column(ColumnType::datetime), "2024-02-29 13:45:01", DateTime{{2024, 2, 29}, 13, 45, 1, 0}},
      {"timestamp with fraction", column(ColumnType::timestamp), "2024-02-29 13:45:01.25", DateTime{{2024, 2, 29}, 13, 45, 1, 250000}},
      {"time", column(ColumnType::time), "-838:59:59.000001", Time{true, 838, 59, 59, 1}},
      {"short time", column(ColumnType::time), "01:02:03", Time{false, 1, 2, 3, 0}},
      {"null type", column(ColumnType::null), "", Null{}},
  };
  for (const auto& c : cases) {
    auto v = decode_value(c.column, RowFormat::text, c.text);
    ASSERT_TRUE(v) << c.name << ": " << v.error().text;
    EXPECT_TRUE(*v == c.expected) << c.name;
  }
  EXPECT_TRUE(*decode_value(column(ColumnType::long_), RowFormat::text, std::nullopt) == Value{Null{}});
}

TEST(Values, TextThatDoesNotFitItsTypeIsRefused) {
  const TextCase cases[] = {
      {"int with letters", column(ColumnType::long_), "12a", Null{}},
      {"int out of range", column(ColumnType::longlong), "9223372036854775808", Null{}},
      {"negative unsigned", column(ColumnType::longlong, column_flag::unsigned_), "-1", Null{}},
      {"empty int", column(ColumnType::long_), "", Null{}},
      {"double with junk", column(ColumnType::double_), "1.5x", Null{}},
      {"decimal twice dotted", column(ColumnType::newdecimal), "1.2.3", Null{}},
      {"decimal sign only", column(ColumnType::newdecimal), "-", Null{}},
      {"date month 13", column(ColumnType::date), "2024-13-01", Null{}},
      {"date short", column(ColumnType::date), "2024-1-1", Null{}},
      {"datetime hour 24", column(ColumnType::datetime), "2024-01-01 24:00:00", Null{}},
      {"datetime seven fraction digits", column(ColumnType::datetime), "2024-01-01 10:00:00.1234567", Null{}},
      {"time minute 60", column(ColumnType::time), "10:60:00", Null{}},
      {"time without colons", column(ColumnType::time), "100000", Null{}},
  };
  for (const auto& c : cases) {
    auto v = decode_value(c.column, RowFormat::text, c.text);
    EXPECT_FALSE(v) << c.name;
    if (!v) {
      EXPECT_EQ(v.error().kind, ErrorKind::protocol) << c.name;
    }
  }
}

TEST(Values, FromBinaryForEveryType) {
  const TextCase cases[] = {
      {"tinyint", column(ColumnType::tiny), le(0xFF, 1), std::int64_t{-1}},
      {"tinyint unsigned", column(ColumnType::tiny, column_flag::unsigned_), le(0xFF, 1), std::uint64_t{255}},
      {"smallint", column(ColumnType::short_), le(0x8000, 2), std::int64_t{-32768}},
      {"mediumint", column(ColumnType::int24), le(0xFFFFFFFE, 4), std::int64_t{-2}},
      {"bigint", column(ColumnType::longlong), le(0x8000000000000000, 8), std::int64_t{INT64_MIN}},
      {"year", column(ColumnType::year, column_flag::unsigned_), le(2024, 2), std::uint64_t{2024}},
      {"float", column(ColumnType::float_), le(0x3FC00000, 4), 1.5f},
      {"double", column(ColumnType::double_), le(0xC004000000000000, 8), -2.5},
      {"decimal", column(ColumnType::newdecimal), "3.14", Decimal{"3.14"}},
      {"varchar", column(ColumnType::var_string), "abc", Text{"abc"}},
      {"blob", column(ColumnType::blob, 0, binary_charset), "\x01", Bytes{"\x01"}},
      {"date", column(ColumnType::date), le(2024, 2) + bytes({2, 29}), Date{2024, 2, 29}},
      {"zero date", column(ColumnType::date), "", Date{0, 0, 0}},
      {"datetime", column(ColumnType::datetime), le(2024, 2) + bytes({2, 29, 13, 45, 1}), DateTime{{2024, 2, 29}, 13, 45, 1, 0}},
      {"datetime micro", column(ColumnType::timestamp), le(2024, 2) + bytes({2, 29, 13, 45, 1}) + le(999999, 4), DateTime{{2024, 2, 29}, 13, 45, 1, 999999}},
      {"time", column(ColumnType::time), bytes({1}) + le(34, 4) + bytes({22, 59, 59}), Time{true, 838, 59, 59, 0}},
      {"time micro", column(ColumnType::time), bytes({0}) + le(0, 4) + bytes({1, 2, 3}) + le(5, 4), Time{false, 1, 2, 3, 5}},
      {"zero time", column(ColumnType::time), "", Time{}},
  };
  for (const auto& c : cases) {
    auto v = decode_value(c.column, RowFormat::binary, c.text);
    ASSERT_TRUE(v) << c.name << ": " << v.error().text;
    EXPECT_TRUE(*v == c.expected) << c.name;
  }
  const TextCase bad[] = {
      {"int of 3 bytes", column(ColumnType::long_), "abc", Null{}},
      {"float of 8 bytes", column(ColumnType::float_), le(0, 8), Null{}},
      {"date of 5 bytes", column(ColumnType::date), le(0, 5), Null{}},
      {"month 13", column(ColumnType::date), le(2024, 2) + bytes({13, 1}), Null{}},
      {"time of 9 bytes", column(ColumnType::time), le(0, 9), Null{}},
      {"time of 40 days", column(ColumnType::time), bytes({0}) + le(40, 4) + bytes({0, 0, 0}), Null{}},
  };
  for (const auto& c : bad) EXPECT_FALSE(decode_value(c.column, RowFormat::binary, c.text)) << c.name;
}

}  // namespace
}  // namespace mywire::test
