// MySQL value display on what a real MariaDB server sends: its column definitions decide binary
// against text, and its DATE, TIME and JSON values take the display forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/result_values/mysql_value_display.hpp"
#include "core/result_values/row_display_budget.hpp"
#include "core/result_values/sql_value_printer.hpp"
#include "mywire/server_support.hpp"
#include "mywire/value.hpp"

namespace ondrel::result_values {
namespace {

using mywire::test::seconds;
using mywire::test::server_options;

TEST(MysqlValueDisplayServer, ColumnsAsTheServerDescribesThem) {
  ONDREL_REQUIRE_MARIADB(my);
  ::ondrel::testing::run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto conn = co_await mywire::Connection::connect(ex, server_options(my), seconds(10));
    CO_ASSERT(conn);
    const std::string sql =
        "SELECT CAST('AB' AS BINARY(2)), X'01FF', _utf8mb4'h\xC3\xA9llo', CAST(12.50 AS DECIMAL(5,2)), "
        "JSON_OBJECT('a', 1), DATE '2024-03-07', TIME '-26:03:04', b'101', CAST(1e21 AS DOUBLE), NULL, "
        "18446744073709551615, TIMESTAMP '2024-03-07 13:45:10.5'";
    auto result = co_await (*conn)->query(sql, seconds(10));
    CO_ASSERT(result);
    CO_ASSERT(result->results.size() == 1u);
    const auto& set = result->results[0];
    CO_ASSERT(set.rows.size() == 1u);
    const std::vector<SqlValue> expected = {
        SqlValue::text("0x4142"),
        SqlValue::text("0x01ff"),
        SqlValue::text("h\xC3\xA9llo"),
        SqlValue::number("12.50"),
        // MariaDB's JSON is a text type (no column type of its own), so it stays text there.
        SqlValue::text(R"({"a": 1})"),
        SqlValue::text("2024-03-07 00:00:00.000000"),
        SqlValue::text("-26:03:04.000000"),
        SqlValue::text("0x05"),
        SqlValue::number("1000000000000000000000"),
        SqlValue::null(),
        SqlValue::number("18446744073709551615"),
        SqlValue::text("2024-03-07 13:45:10.500000"),
    };
    CO_ASSERT(set.columns.size() == expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      auto value = mywire::decode_value(set.columns[i], set.rows.format(), set.rows.cell(0, i));
      CO_ASSERT(value);
      EXPECT_EQ(mysql_value_for_display(*value, set.columns[i], kSqlValueDisplayLimit), expected[i]) << "column " << i;
    }
  });
}

}  // namespace
}  // namespace ondrel::result_values
