// The preview and edit SQL run on the real PostgreSQL test server: the texts are valid SQL, the
// values travel only as parameters, and a row that changed since the grid read it is left alone.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/postgres_test_connection.hpp"
#include "core/table_edits/postgres_edit_sql.hpp"
#include "core/postgres_sql/postgres_preview_sql.hpp"
#include "support/run_async.hpp"

namespace ondrel::postgres_sql {
namespace {

using table_edits::build_postgres_delete;
using table_edits::build_postgres_insert;
using table_edits::build_postgres_update;
using table_edits::ColumnTypes;
using table_edits::table_edit_error_from_database;
using table_edits::TableEditDelete;
using table_edits::TableEditInsert;
using table_edits::TableEditRowChange;
using table_edits::TableRowIdentityKind;

using ondrel::testing::run_async;
using ondrel::testing::first_cell;
using ondrel::testing::open_test_postgres;
using ondrel::testing::ten_seconds;

std::vector<pgwire::ParamValue> params(std::vector<std::optional<std::string>> values) {
  std::vector<pgwire::ParamValue> out;
  for (auto& value : values) out.push_back(pgwire::ParamValue{std::move(value), pgwire::Format::text});
  return out;
}

// The command tag of one parameterised statement, or the error text.
asio::awaitable<std::string> command_tag(pgwire::Connection& c, const std::string& sql,
                                         const std::vector<std::optional<std::string>>& values) {
  pgwire::Request request = pgwire::Request::extended(sql, params(values));
  auto result = co_await c.execute(std::move(request), ten_seconds());
  co_return result ? result->statements[0].command_tag : "error: " + result.error().text;
}

constexpr const char* kSetUp = R"(
  CREATE TEMP TABLE "we""ird" (id int PRIMARY KEY, "Col" varchar(40), doc json, data bytea);
  INSERT INTO "we""ird" VALUES (1, 'one', '{"a":1}', '\x0102'), (2, NULL, NULL, NULL), (3, 'it''s', '[]', NULL);
)";

// A connection with the table above in its temporary schema, whose name lands in `schema`.
asio::awaitable<std::unique_ptr<pgwire::Connection>> open_with_table(const ondrel::testing::PostgresServer& pg,
                                                                     asio::any_io_executor ex, std::string& schema) {
  auto c = co_await open_test_postgres(pg, ex);
  if (!c) co_return nullptr;
  auto created = co_await c->simple_query(kSetUp, ten_seconds());
  EXPECT_TRUE(created) << (created ? "" : created.error().text);
  const std::string query = "SELECT nspname FROM pg_namespace WHERE oid = pg_my_temp_schema()";
  auto name = co_await first_cell(*c, query);
  if (!created || !name) co_return nullptr;
  schema = *name;
  co_return c;
}

TEST(PostgresTableSqlServer, PreviewAndRowVersionsRun) {
  ONDREL_REQUIRE_POSTGRES(pg);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    std::string schema;
    auto c = co_await open_with_table(pg, ex, schema);
    CO_ASSERT(c);

    PostgresPreviewPage page;
    page.schema = schema;
    page.table = "we\"ird";
    page.columns = {{"id", PostgresPreviewDisplayKind::numeric},
                    {"Col", PostgresPreviewDisplayKind::text},
                    {"doc", PostgresPreviewDisplayKind::json},
                    {"data", PostgresPreviewDisplayKind::binary}};
    page.key_columns = {"id"};
    page.sorts = {{"Col", PostgresPreviewSortDirection::desc}};
    page.filter = R"("Col"::text ILIKE $1 OR "Col" IS NULL)";
    page.page_size = 2;
    const std::string select = build_postgres_preview_select(page).value();
    pgwire::Request select_request = pgwire::Request::extended(select, params({"%'%"}));
    auto rows = co_await c->execute(std::move(select_request), ten_seconds());
    CO_ASSERT(rows);
    const auto& result = rows->statements[0].rows;
    CO_ASSERT(result.size() == 2u);
    // DESC puts nulls first; the key breaks no tie here.
    EXPECT_EQ(result.cell(0, 0), std::optional<std::string_view>("2"));
    EXPECT_EQ(result.cell(1, 1), std::optional<std::string_view>("it's"));

    page.filter = "TRUE";
    page.sorts.clear();
    page.page_size = 10;
    const std::string all_sql = build_postgres_preview_select(page).value();
    auto all = co_await c->simple_query(all_sql, ten_seconds());
    CO_ASSERT(all);
    EXPECT_EQ(all->statements[0].rows.cell(0, 3), std::optional<std::string_view>("<binary \xC2\xB7 2 bytes>"));

    const std::string count = build_postgres_filtered_count(schema, "we\"ird", "id > $1");
    pgwire::Request count_request = pgwire::Request::extended(count, params({"1"}));
    auto counted = co_await c->execute(std::move(count_request), ten_seconds());
    CO_ASSERT(counted);
    EXPECT_EQ(counted->statements[0].rows.cell(0, 0), std::optional<std::string_view>("2"));

    const std::string versions = build_postgres_row_versions_query(schema, "we\"ird", {"id"}, {"integer"}).value();
    pgwire::Request versions_request = pgwire::Request::extended(versions, params({"{1,3}"}));
    auto read = co_await c->execute(std::move(versions_request), ten_seconds());
    CO_ASSERT(read);
    EXPECT_EQ(read->statements[0].rows.size(), 2u);
    const std::string pairs =
        build_postgres_row_versions_query(schema, "we\"ird", {"id", "Col"}, {"integer", "character varying(40)"}).value();
    pgwire::Request pairs_request = pgwire::Request::extended(pairs, params({"{1,3}", "{one,x}"}));
    auto paired = co_await c->execute(std::move(pairs_request), ten_seconds());
    CO_ASSERT(paired);
    EXPECT_EQ(paired->statements[0].rows.size(), 1u);

    const std::string missing_sql = build_postgres_filtered_count(schema, "gone", "TRUE");
    auto missing = co_await c->simple_query(missing_sql, ten_seconds());
    CO_ASSERT(!missing);
    EXPECT_EQ(table_preview_error_from_sqlstate(missing.error()), AppError::of(ErrorCode::table_not_found));
  });
}

TEST(PostgresTableSqlServer, EditsMatchOnlyTheRowTheGridRead) {
  ONDREL_REQUIRE_POSTGRES(pg);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    std::string schema;
    auto c = co_await open_with_table(pg, ex, schema);
    CO_ASSERT(c);
    const ColumnTypes types = {{"id", "integer"}, {"Col", "character varying(40)"}, {"doc", "json"}};

    const TableEditRowChange change{
        {TableRowIdentityKind::primary_key, "pk", {"id"}, {"3"}},
        {{"Col", {"it's"}, {"'; DROP TABLE x; --"}}, {"doc", {"[]"}, {"{\"b\": 2}"}}}};
    const std::string update = build_postgres_update(schema, "we\"ird", change, types).value();
    EXPECT_EQ(update.find("DROP"), std::string::npos);
    const std::vector<std::optional<std::string>> update_values = {"'; DROP TABLE x; --", "{\"b\": 2}", "3", "it's", "[]"};
    const std::string first = co_await command_tag(*c, update, update_values);
    EXPECT_EQ(first, "UPDATE 1");
    // The same edit again finds the row changed: nothing is touched.
    const std::string again = co_await command_tag(*c, update, update_values);
    EXPECT_EQ(again, "UPDATE 0");
    EXPECT_EQ(co_await first_cell(*c, "SELECT \"Col\" FROM \"we\"\"ird\" WHERE id = 3"),
              std::optional<std::string>("'; DROP TABLE x; --"));

    const TableEditInsert insert{{{"id", {"4"}}, {"Col", {}}}};
    const std::string insert_sql = build_postgres_insert(schema, "we\"ird", insert, types).value();
    const std::vector<std::optional<std::string>> insert_values = {"4", std::nullopt};
    const std::string inserted = co_await command_tag(*c, insert_sql, insert_values);
    EXPECT_EQ(inserted, "INSERT 0 1");

    const TableEditDelete remove{{TableRowIdentityKind::primary_key, "pk", {"id"}, {"2"}},
                                 {{"id", {"2"}}, {"Col", {}}, {"doc", {}}}};
    const std::string del = build_postgres_delete(schema, "we\"ird", remove, types).value();
    const std::vector<std::optional<std::string>> delete_values = {"2", "2", std::nullopt, std::nullopt};
    const std::string deleted = co_await command_tag(*c, del, delete_values);
    EXPECT_EQ(deleted, "DELETE 1");

    pgwire::Request again_insert = pgwire::Request::extended(insert_sql, params({"4", "x"}));
    auto duplicate = co_await c->execute(std::move(again_insert), ten_seconds());
    CO_ASSERT(!duplicate);
    EXPECT_EQ(table_edit_error_from_database(duplicate.error()).code(), ErrorCode::table_edit_constraint_failed);
    EXPECT_NE(table_edit_error_from_database(duplicate.error()).message().find("Duplicate key value"), std::string::npos);
  });
}

}  // namespace
}  // namespace ondrel::postgres_sql
