// The statements that apply grid edits to a PostgreSQL table, and the edit records they read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/table_edits/postgres_edit_sql.hpp"

namespace ondrel::table_edits {
namespace {

TableEditValue text(std::string value) { return TableEditValue{std::move(value)}; }
TableEditValue null_value() { return TableEditValue{}; }

TableRowIdentity key(std::vector<std::string> columns, std::vector<std::string> values) {
  return TableRowIdentity{TableRowIdentityKind::primary_key, "t_pkey", std::move(columns), std::move(values)};
}

const ColumnTypes kTypes = {
    {"id", "integer"},   {"col", "character varying(40)"}, {"doc", "json"}, {"DOC2", "JSON"},
    {"a", "integer"},    {"b", "text"},                    {"bad", "int; DROP TABLE t"},
};

TEST(PostgresEditSql, Insert) {
  EXPECT_EQ(build_postgres_insert("s", "t", TableEditInsert{}, kTypes).value(), R"(INSERT INTO "s"."t" DEFAULT VALUES)");
  const TableEditInsert insert{{{"id", text("1")}, {"col", null_value()}}};
  EXPECT_EQ(build_postgres_insert("s", "t", insert, kTypes).value(),
            R"(INSERT INTO "s"."t" ("id", "col") VALUES (($1::text)::integer, ($2::text)::character varying(40)))");
  const TableEditInsert unknown{{{"nope", text("1")}}};
  EXPECT_EQ(build_postgres_insert("s", "t", unknown, kTypes).error(), AppError::of(ErrorCode::table_edit_invalid_value));
}

TEST(PostgresEditSql, Update) {
  struct Case {
    const char* name;
    TableEditRowChange row;
    std::optional<std::string> sql;
  };
  const std::vector<Case> cases = {
      {"one cell keyed by id", {key({"id"}, {"7"}), {{"col", text("old"), text("new")}}},
       R"(UPDATE "s"."t" SET "col" = ($1::text)::character varying(40) WHERE "id" = ($2::text)::integer AND )"
       R"("col" IS NOT DISTINCT FROM ($3::text)::character varying(40))"},
      {"json compared as jsonb, any case", {key({"id"}, {"7"}), {{"doc", null_value(), text("{}")}, {"DOC2", text("[]"), text("{}")}}},
       R"(UPDATE "s"."t" SET "doc" = ($1::text)::json, "DOC2" = ($2::text)::JSON WHERE "id" = ($3::text)::integer AND )"
       R"("doc"::jsonb IS NOT DISTINCT FROM ($4::text)::jsonb AND "DOC2"::jsonb IS NOT DISTINCT FROM ($5::text)::jsonb)"},
      {"column without a type is bound bare", {key({"id"}, {"7"}), {{"free", text("x"), text("y")}}},
       R"(UPDATE "s"."t" SET "free" = $1 WHERE "id" = ($2::text)::integer AND "free" IS NOT DISTINCT FROM $3)"},
      {"two-column key", {key({"a", "b"}, {"1", "x"}), {{"col", text("o"), text("n")}}},
       R"(UPDATE "s"."t" SET "col" = ($1::text)::character varying(40) WHERE "a" = ($2::text)::integer AND )"
       R"("b" = ($3::text)::text AND "col" IS NOT DISTINCT FROM ($4::text)::character varying(40))"},
      {"identity short of a value", {key({"a", "b"}, {"1"}), {{"col", text("o"), text("n")}}}, std::nullopt},
      {"no identity", {key({}, {}), {{"col", text("o"), text("n")}}}, std::nullopt},
      {"no change", {key({"id"}, {"7"}), {}}, std::nullopt},
      {"changes the key", {key({"id"}, {"7"}), {{"id", text("7"), text("8")}}}, std::nullopt},
      {"blank column", {key({"id"}, {"7"}), {{"  ", text("o"), text("n")}}}, std::nullopt},
      {"NUL in a column", {key({"id"}, {"7"}), {{std::string("c\0x", 3), text("o"), text("n")}}}, std::nullopt},
      {"type text that is not a type", {key({"id"}, {"7"}), {{"bad", text("o"), text("n")}}}, std::nullopt},
  };
  for (const Case& c : cases) {
    auto sql = build_postgres_update("s", "t", c.row, kTypes);
    if (!c.sql) {
      ASSERT_FALSE(sql) << c.name;
      EXPECT_EQ(sql.error(), AppError::of(ErrorCode::table_edit_invalid_value)) << c.name;
    } else {
      ASSERT_TRUE(sql) << c.name << ": " << sql.error().message();
      EXPECT_EQ(*sql, *c.sql) << c.name;
    }
  }
}

TEST(PostgresEditSql, Delete) {
  const TableEditDelete row{key({"id"}, {"7"}), {{"col", null_value()}, {"id", text("7")}}};
  EXPECT_EQ(build_postgres_delete("s", "t\"x", row, kTypes).value(),
            R"(DELETE FROM "s"."t""x" WHERE "id" = ($1::text)::integer AND "col"::text IS NOT DISTINCT FROM $2::text )"
            R"(AND "id"::text IS NOT DISTINCT FROM $3::text)");
  const std::vector<TableEditDelete> refused = {
      {key({"nope"}, {"1"}), {}},
      {key({"id"}, {"7"}), {{"nope", text("x")}}},
      {key({}, {}), {{"col", text("x")}}},  // would address every matching row
      {key({"bad"}, {"1"}), {}},
  };
  for (const TableEditDelete& r : refused) {
    EXPECT_EQ(build_postgres_delete("s", "t", r, kTypes).error(), AppError::of(ErrorCode::table_edit_invalid_value));
  }
}

TEST(PostgresEditSql, RejectedEditsCarryTheServerExplanation) {
  pgwire::ServerMessage message;
  message.fields = {{'C', "23505"}, {'M', "duplicate key value violates unique constraint \"t_pkey\""}};
  const pgwire::Error error{pgwire::ErrorKind::server, "server error", std::move(message), {}};
  EXPECT_EQ(table_edit_error_from_database(error),
            AppError(ErrorCode::table_edit_constraint_failed,
                     std::string("The database rejected one or more table edits. Duplicate key value violates unique "
                                 "constraint \"t_pkey\".")));
  const pgwire::Error io{pgwire::ErrorKind::io, "reset", std::nullopt, {}};
  EXPECT_EQ(table_edit_error_from_database(io), AppError::of(ErrorCode::table_edit_constraint_failed));
}

TEST(TableEditRecords, DecodeFromThePage) {
  const char* change_set = R"({
    "profileId":"p","paneId":"pane","sessionGeneration":"g","schemaName":"public","tableName":"t",
    "rows":[{"identity":{"kind":"primaryKey","name":"t_pkey","columns":["id"],"values":["7"]},
             "changes":[{"column":"col","original":{"kind":"null"},"proposed":{"kind":"text","value":"x"}}]}],
    "inserts":[{"values":[{"column":"col","value":{"kind":"text","value":"y"}}]}],
    "deletes":[{"identity":{"kind":"uniqueIndex","name":"t_u","columns":["a"],"values":["1"]},
                "original":[{"column":"a","value":{"kind":"text","value":"1"}}]}]})";
  auto read = TableEditChangeSet::from_json(json::parse(change_set).value());
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->rows[0].changes[0].original, null_value());
  EXPECT_EQ(read->rows[0].changes[0].proposed, text("x"));
  EXPECT_EQ(read->deletes[0].identity.kind, TableRowIdentityKind::unique_index);

  struct Case {
    const char* json;
    const char* error;
  };
  const std::vector<Case> refused = {
      {R"({"kind":"text"})", "missing field `value`"},
      {R"({"kind":"number","value":"1"})", "unknown variant `number`, expected `null` or `text`"},
      {R"("x")", "invalid type: string \"x\", expected internally tagged enum TableEditValue"},
  };
  for (const Case& c : refused) {
    auto value = TableEditValue::from_json(json::parse(c.json).value());
    ASSERT_FALSE(value) << c.json;
    EXPECT_EQ(value.error().message, c.error) << c.json;
  }
  auto cell = TableEditCellChange::from_json(json::parse(R"("x")").value());
  ASSERT_FALSE(cell);
  EXPECT_EQ(cell.error().message, "invalid type: string \"x\", expected struct TableEditCellChange");
}

}  // namespace
}  // namespace ondrel::table_edits
