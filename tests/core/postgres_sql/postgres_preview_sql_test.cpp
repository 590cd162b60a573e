// The PostgreSQL preview SQL texts and their error mapping.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/postgres_sql/postgres_preview_sql.hpp"

namespace ondrel::postgres_sql {
namespace {

using Kind = PostgresPreviewDisplayKind;
using Direction = PostgresPreviewSortDirection;

PostgresPreviewPage page_of(std::vector<PostgresPreviewColumn> columns) {
  PostgresPreviewPage page;
  page.schema = "public";
  page.table = "orders";
  page.columns = std::move(columns);
  page.page_size = 50;
  return page;
}

TEST(PostgresPreviewSql, PageSelect) {
  struct Case {
    const char* name;
    PostgresPreviewPage page;
    std::string sql;
  };
  PostgresPreviewPage sorted = page_of({{"id", Kind::numeric}, {"Name", Kind::text}, {"blob", Kind::binary}});
  sorted.key_columns = {"id", "region"};
  sorted.sorts = {{"Name", Direction::desc}, {"id", Direction::asc}};
  sorted.fallback_order_terms = {"ctid"};
  sorted.filter = "\"Name\"::text ILIKE $1";
  sorted.offset = 100;

  PostgresPreviewPage keyed = page_of({{"id", Kind::numeric}});
  keyed.key_columns = {"id"};

  PostgresPreviewPage keyless_view = page_of({{"a", Kind::text}, {"b", Kind::json}});
  keyless_view.fallback_order_terms = postgres_keyless_order_terms("v", keyless_view.columns);

  PostgresPreviewPage odd = page_of({});
  odd.schema = "we\"ird";
  odd.table = "ta\"ble";
  odd.page_size = 4294967295u;
  odd.key_columns = {"k\"ey"};

  PostgresPreviewPage plain_table = page_of({{"x", Kind::temporal}});
  plain_table.fallback_order_terms = postgres_keyless_order_terms("r", plain_table.columns);

  const std::vector<Case> cases = {
      {"sorts, then unsorted keys, then fallback terms", sorted,
       R"(SELECT "id"::text, "Name"::text, CASE WHEN "blob" IS NULL THEN NULL ELSE '<binary · ' || )"
       R"(pg_catalog.pg_size_pretty(pg_catalog.octet_length("blob")::bigint) || '>' END FROM "public"."orders" )"
       R"(WHERE ("Name"::text ILIKE $1) ORDER BY "orders"."Name" DESC NULLS FIRST, "orders"."id" ASC NULLS LAST, )"
       R"("orders"."region" ASC, ctid ASC LIMIT 51 OFFSET 100)"},
      {"keys only", keyed,
       R"(SELECT "id"::text FROM "public"."orders" WHERE (TRUE) ORDER BY "orders"."id" ASC LIMIT 51 OFFSET 0)"},
      {"view without key", keyless_view,
       R"(SELECT "a"::text, "b"::text FROM "public"."orders" WHERE (TRUE) ORDER BY "a"::text ASC, "b"::text ASC )"
       R"(LIMIT 51 OFFSET 0)"},
      {"table without key", plain_table,
       R"(SELECT "x"::text FROM "public"."orders" WHERE (TRUE) ORDER BY tableoid ASC, ctid ASC LIMIT 51 OFFSET 0)"},
      {"no columns, quotes doubled, limit saturates", odd,
       R"(SELECT NULL::text FROM "we""ird"."ta""ble" WHERE (TRUE) ORDER BY "ta""ble"."k""ey" ASC )"
       R"(LIMIT 4294967295 OFFSET 0)"},
  };
  for (const Case& c : cases) {
    auto sql = build_postgres_preview_select(c.page);
    ASSERT_TRUE(sql) << c.name;
    EXPECT_EQ(*sql, c.sql) << c.name;
  }
}

TEST(PostgresPreviewSql, SortsMustNameAPreviewColumnExactly) {
  PostgresPreviewPage wrong_case = page_of({{"Name", Kind::text}});
  wrong_case.sorts = {{"name", Direction::asc}};
  PostgresPreviewPage no_columns = page_of({});
  no_columns.sorts = {{"id", Direction::asc}};
  for (const PostgresPreviewPage& page : {wrong_case, no_columns}) {
    auto sql = build_postgres_preview_select(page);
    ASSERT_FALSE(sql);
    EXPECT_EQ(sql.error(), AppError::of(ErrorCode::table_preview_failed));
  }
}

TEST(PostgresPreviewSql, FilteredCount) {
  EXPECT_EQ(build_postgres_filtered_count("s\"x", "t", "a = $1"), R"(SELECT count(*) FROM "s""x"."t" WHERE (a = $1))");
}

TEST(PostgresPreviewSql, RowVersions) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    std::vector<std::string> types;
    std::optional<std::string> sql;  // nullopt: refused
  };
  const std::vector<Case> cases = {
      {"one scalar key", {"id"}, {" integer "},
       R"(SELECT "id"::text, xmin::text FROM "s"."t" WHERE "id" = ANY($1::text[]::integer[]))"},
      {"one array key", {"tags"}, {"text[]"},
       R"(SELECT "tags"::text, xmin::text FROM "s"."t" WHERE ("tags") IN (SELECT u.c1::text[] FROM )"
       R"(unnest($1::text[]) AS u(c1)))"},
      {"two keys", {"a", "b"}, {"character varying(40)", "\"my schema\".\"my type\""},
       R"(SELECT "a"::text, "b"::text, xmin::text FROM "s"."t" WHERE ("a", "b") IN (SELECT )"
       R"(u.c1::character varying(40), u.c2::"my schema"."my type" FROM unnest($1::text[], $2::text[]) AS u(c1, c2)))"},
      {"no keys", {}, {}, std::nullopt},
      {"count mismatch", {"a", "b"}, {"int"}, std::nullopt},
      {"comment", {"a"}, {"int -- x"}, std::nullopt},
      {"block comment", {"a"}, {"int/*x*/"}, std::nullopt},
      {"semicolon", {"a"}, {"int; DROP TABLE t"}, std::nullopt},
      {"single quote", {"a"}, {"int'"}, std::nullopt},
      {"backslash", {"a"}, {"int\\"}, std::nullopt},
      {"NUL", {"a"}, {std::string("int\0x", 5)}, std::nullopt},
      {"odd double quotes", {"a"}, {"\"x\"\"y"}, std::nullopt},
      {"blank", {"a"}, {"  "}, std::nullopt},
  };
  for (const Case& c : cases) {
    auto sql = build_postgres_row_versions_query("s", "t", c.keys, c.types);
    if (!c.sql) {
      ASSERT_FALSE(sql) << c.name;
      EXPECT_EQ(sql.error(), AppError::of(ErrorCode::table_preview_failed)) << c.name;
    } else {
      ASSERT_TRUE(sql) << c.name;
      EXPECT_EQ(*sql, *c.sql) << c.name;
    }
  }
}

TEST(PostgresPreviewSql, UnsortedKeyTermsPerEngine) {
  using sql_text::IdentifierQuotes;
  const std::vector<std::string> keys = {"id", "we`i]r\"d"};
  struct Case {
    IdentifierQuotes quotes;
    std::optional<std::string_view> table;
    std::vector<std::string> terms;
  };
  const std::vector<Case> cases = {
      {IdentifierQuotes::double_quotes, "t\"x", {R"("t""x"."we`i]r""d" ASC)"}},
      {IdentifierQuotes::backticks, std::nullopt, {"`we``i]r\"d` ASC"}},
      {IdentifierQuotes::double_quotes, std::nullopt, {R"("we`i]r""d" ASC)"}},
      {IdentifierQuotes::brackets, std::nullopt, {"[we`i]]r\"d] ASC"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> terms;
    append_unsorted_key_terms(terms, {"id"}, keys, c.quotes, c.table);
    EXPECT_EQ(terms, c.terms);
  }
}

pgwire::Error server_error(std::string sqlstate) {
  pgwire::ServerMessage message;
  message.fields = {{'S', "ERROR"}, {'C', std::move(sqlstate)}, {'M', "server text that is never shown"}};
  return pgwire::Error{pgwire::ErrorKind::server, "server error", std::move(message), {}};
}

TEST(PostgresPreviewSql, ErrorMapping) {
  struct Case {
    std::string sqlstate;
    ErrorCode preview;
    ErrorCode row_versions;
  };
  const std::vector<Case> cases = {
      {"42501", ErrorCode::table_preview_permission_denied, ErrorCode::table_preview_permission_denied},
      {"42P01", ErrorCode::table_not_found, ErrorCode::table_not_found},
      {"3F000", ErrorCode::table_not_found, ErrorCode::table_not_found},
      {"55000", ErrorCode::table_preview_not_populated, ErrorCode::table_preview_not_populated},
      {"57014", ErrorCode::table_preview_failed, ErrorCode::table_preview_timed_out},
      {"42p01", ErrorCode::table_preview_failed, ErrorCode::table_preview_failed},
      {"XX000", ErrorCode::table_preview_failed, ErrorCode::table_preview_failed},
  };
  for (const Case& c : cases) {
    const AppError preview = table_preview_error_from_sqlstate(server_error(c.sqlstate));
    EXPECT_EQ(preview, AppError::of(c.preview)) << c.sqlstate;
    EXPECT_EQ(row_versions_error_from_sqlstate(server_error(c.sqlstate)), AppError::of(c.row_versions)) << c.sqlstate;
  }
  const pgwire::Error io{pgwire::ErrorKind::io, "connection reset", std::nullopt, {}};
  EXPECT_EQ(table_preview_error_from_sqlstate(io), AppError::of(ErrorCode::table_preview_failed));
}

}  // namespace
}  // namespace ondrel::postgres_sql
