// The PostgreSQL helpers on what the real test server answers: catalog rows read as text, type
// oids from the catalog, and text rows shown under the display limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/postgres_sql/postgres_type_kinds.hpp"
#include "core/postgres_sql/text_columns.hpp"
#include "core/postgres_test_connection.hpp"
#include "core/result_values/postgres_text_row_display.hpp"
#include "core/result_values/sql_value_printer.hpp"
#include "support/run_async.hpp"

namespace ondrel::postgres_sql {
namespace {

using result_values::SqlValue;

TEST(PostgresSqlServer, CatalogTextsTypeKindsAndTextRows) {
  ONDREL_REQUIRE_POSTGRES(pg);
  ::ondrel::testing::run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto connection = co_await ::ondrel::testing::open_test_postgres(pg, ex);
    CO_ASSERT(connection);
    const Limits limits = ::ondrel::testing::ten_seconds();

    // Column names with their formatted types, as a preview reads them.
    const std::string columns_sql =
        "SELECT attname, format_type(atttypid, atttypmod) FROM pg_attribute "
        "WHERE attrelid = 'pg_class'::regclass AND attnum BETWEEN 1 AND 2 ORDER BY attnum";
    auto columns = co_await connection->simple_query(columns_sql, limits);
    CO_ASSERT(columns);
    const auto pairs = collect_text_pairs(columns->statements.at(0));
    CO_ASSERT(pairs);
    EXPECT_EQ(*pairs, (std::vector<std::pair<std::string, std::string>>{{"oid", "oid"}, {"relname", "name"}}));

    // A number or a NULL where text is expected fails the whole read.
    const std::string not_text_sql = "SELECT 1, 'a'::text; SELECT NULL::text, 'b'::text";
    auto not_text = co_await connection->simple_query(not_text_sql, limits);
    CO_ASSERT(not_text);
    CO_ASSERT(not_text->statements.size() == 2u);
    EXPECT_FALSE(collect_text_pairs(not_text->statements[0]));
    EXPECT_FALSE(collect_first_column_texts(not_text->statements[1]));

    // Type kinds from the catalog's own oids; a domain keeps its own oid, so it reads as text.
    const std::string types_sql =
        "CREATE DOMAIN pg_temp.quantity AS integer; "
        "SELECT 'timestamptz'::regtype::oid, 'integer'::regtype::oid, 'pg_temp.quantity'::regtype::oid, "
        "'jsonb'::regtype::oid, 'bytea'::regtype::oid, format_type('bit'::regtype, 8), format_type('varbit'::regtype, 8)";
    auto types = co_await connection->simple_query(types_sql, limits);
    CO_ASSERT(types);
    const auto& row = types->statements.at(1).rows;
    const auto oid_at = [&](std::size_t column) { return static_cast<std::uint32_t>(std::stoul(std::string(*row.cell(0, column)))); };
    EXPECT_EQ(preview_display_kind(oid_at(0)), PostgresPreviewDisplayKind::temporal);
    EXPECT_EQ(preview_display_kind(oid_at(1)), PostgresPreviewDisplayKind::numeric);
    EXPECT_EQ(preview_display_kind(oid_at(2)), PostgresPreviewDisplayKind::text);
    EXPECT_EQ(preview_display_kind(oid_at(3)), PostgresPreviewDisplayKind::json);
    EXPECT_EQ(preview_display_kind(oid_at(4)), PostgresPreviewDisplayKind::binary);
    EXPECT_TRUE(is_postgres_bit_type(row.cell(0, 5)));    // "bit(8)"
    EXPECT_FALSE(is_postgres_bit_type(row.cell(0, 6)));   // "bit varying(8)"

    // A text row on its way to the page: NULL, text, and a value over 256 KiB.
    const std::string values_sql = "SELECT NULL, 'x', repeat('y', 262144), repeat('z', 262145), 42";
    auto values = co_await connection->simple_query(values_sql, limits);
    CO_ASSERT(values);
    result_values::RowDisplayBudget budget = result_values::RowDisplayBudget::unlimited();
    std::vector<SqlValue> shown;
    result_values::postgres_text_row_for_display(values->statements.at(0).rows, 0, 0, 5,
                                                 result_values::kSqlValueDisplayLimit, budget, shown);
    EXPECT_EQ(shown, (std::vector<SqlValue>{SqlValue::null(), SqlValue::text("x"), SqlValue::text(std::string(262144, 'y')),
                                            SqlValue::unavailable("Value exceeds the SQL display limit (256 KiB)."),
                                            SqlValue::text("42")}));
  });
}

}  // namespace
}  // namespace ondrel::postgres_sql
