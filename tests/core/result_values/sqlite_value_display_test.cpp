// SQLite result values as display cells, read from a real SQLite connection.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/result_values/row_display_budget.hpp"
#include "core/result_values/sqlite_value_display.hpp"

namespace ondrel::result_values {
namespace {

class MemoryDatabase {
 public:
  MemoryDatabase() { EXPECT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK); }
  ~MemoryDatabase() { sqlite3_close_v2(db_); }

  // The cell of the single value that `sql` selects, with `bind` applied to parameter 1.
  template <class Bind>
  SqlValue cell(const std::string& sql, Bind bind, std::uint64_t cap = kSqlValueDisplayLimit) {
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    bind(stmt);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW) << sql;
    SqlValue value = sqlite_value_cell(sqlite3_column_value(stmt, 0), cap);
    sqlite3_finalize(stmt);
    return value;
  }
  SqlValue cell(const std::string& sql) {
    return cell(sql, [](sqlite3_stmt*) {});
  }

 private:
  sqlite3* db_ = nullptr;
};

TEST(SqliteValueDisplay, StorageClassesBecomeCells) {
  MemoryDatabase db;
  struct Case {
    const char* sql;
    SqlValue expected;
  };
  const std::vector<Case> cases = {
      {"SELECT NULL", SqlValue::null()},
      {"SELECT 9223372036854775807", SqlValue::number("9223372036854775807")},
      {"SELECT -9223372036854775808", SqlValue::number("-9223372036854775808")},
      {"SELECT 0.5", SqlValue::number("0.5")},
      {"SELECT 3.0", SqlValue::number("3")},
      {"SELECT 1e300", SqlValue::number("1e+300")},
      {"SELECT 1e-7", SqlValue::number("1e-7")},
      {"SELECT 1e999", SqlValue::text("Inf")},
      {"SELECT -1e999", SqlValue::text("-Inf")},
      {"SELECT 'héllo'", SqlValue::text("héllo")},
      {"SELECT x'01ff'", SqlValue::text("0x01ff")},
      {"SELECT x''", SqlValue::text("0x")},
      {"SELECT CAST(x'80ff' AS TEXT)", SqlValue::unavailable(std::string(kNotUtf8Reason))},
  };
  for (const Case& c : cases) EXPECT_EQ(db.cell(c.sql), c.expected) << c.sql;
}

TEST(SqliteValueDisplay, CapCountsTextBytesAndBlobBytes) {
  MemoryDatabase db;
  const SqlValue over_cap = SqlValue::unavailable(std::string(kOverDisplayLimitReason));
  EXPECT_EQ(db.cell("SELECT hex(zeroblob(131072))").text().size(), 262'144u);
  EXPECT_EQ(db.cell("SELECT hex(zeroblob(131072)) || 'a'"), over_cap);

  const SqlValue blob = db.cell("SELECT zeroblob(200000)");
  ASSERT_EQ(blob.kind(), SqlValueKind::text);
  EXPECT_EQ(blob.text().size(), 400'002u);
  EXPECT_EQ(blob.text().substr(0, 6), "0x0000");
  EXPECT_EQ(db.cell("SELECT zeroblob(300000)"), over_cap);

  // With the limits lifted nothing is capped.
  EXPECT_EQ(db.cell("SELECT zeroblob(300000)", [](sqlite3_stmt*) {}, kNoValueLimit).text().size(), 600'002u);
}

TEST(SqliteValueDisplay, BoundDoublesKeepEveryDigit) {
  MemoryDatabase db;
  const double third = 1.0 / 3.0;
  EXPECT_EQ(db.cell("SELECT ?", [&](sqlite3_stmt* s) { sqlite3_bind_double(s, 1, third); }),
            SqlValue::number("0.3333333333333333"));
  EXPECT_EQ(db.cell("SELECT ?", [&](sqlite3_stmt* s) { sqlite3_bind_double(s, 1, -0.0); }), SqlValue::number("-0"));
}

TEST(SqliteValueDisplay, RealTextIsTheShortestRoundTrip) {
  struct Case {
    double value;
    const char* text;
  };
  const std::vector<Case> cases = {
      {1.5, "1.5"},
      {3.0, "3"},
      {-0.0, "-0"},
      {0.0, "0"},
      {1e21, "1e+21"},
      {1e20, "100000000000000000000"},
      {1.2345e30, "1.2345e+30"},
      {0.00000015, "1.5e-7"},
      {0.000001, "0.000001"},
      {-2.5e-10, "-2.5e-10"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(sqlite_real_text(c.value), c.text) << c.text;
}

}  // namespace
}  // namespace ondrel::result_values
