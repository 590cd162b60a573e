// Work on a profile's real PostgreSQL session: the table list of the object tree and the editor's
// session settings.

#include <algorithm>
#include <random>

#include "core/postgres_connection/postgres_editor_defaults.hpp"
#include "postgres_session_test_support.hpp"

namespace ondrel::postgres_connection::testing {
namespace {

using RealPostgresSessionWork = RealPostgresManagerTest;

std::string unique_suffix() {
  std::random_device random;
  return std::to_string(random() % 1000000000u);
}

// The listed schemas whose names end with `suffix`, as "schema: table(p) ..." lines in list order.
std::vector<std::string> outline_of(const connections::CatalogSchemas& list, const std::string& suffix) {
  std::vector<std::string> lines;
  for (const auto& schema : list.schemas) {
    if (!schema.name.ends_with(suffix)) continue;
    std::string line = schema.name.substr(0, schema.name.size() - suffix.size()) + ":";
    for (const auto& table : schema.tables) {
      line += " " + table.name;
      if (table.kind == connections::CatalogTableKind::partitioned_table) line += "(p)";
    }
    lines.push_back(line);
  }
  return lines;
}

TEST_F(RealPostgresSessionWork, ServerTableListKeepsEmptySchemasAndOrdersNamesCaseInsensitively) {
  ONDREL_REQUIRE_POSTGRES(pg);
  use_connect(direct_test_connect(pg));
  const std::string s = "_" + unique_suffix();
  const std::string setup =
      "CREATE SCHEMA \"Sales" + s + "\"; CREATE SCHEMA \"sales" + s + "\"; CREATE SCHEMA \"empty" + s + "\";"
      "CREATE TABLE \"Sales" + s + "\".zebra (x int); CREATE TABLE \"Sales" + s + "\".\"Apple\" (x int);"
      "CREATE TABLE \"Sales" + s + "\".apple (x int);"
      "CREATE TABLE \"sales" + s + "\".measures (at date) PARTITION BY RANGE (at);"
      "CREATE TABLE \"sales" + s + "\".measures_2026 PARTITION OF \"sales" + s +
      "\".measures FOR VALUES FROM ('2026-01-01') TO ('2027-01-01');"
      "CREATE VIEW \"sales" + s + "\".not_a_table AS SELECT 1;";
  ASSERT_TRUE(admin_query(pg, setup)) << "setup failed";
  struct DropAfter {
    RealPostgresSessionWork* test;
    const PostgresServer& pg;
    std::string s;
    ~DropAfter() {
      static_cast<void>(test->admin_query(pg, "DROP SCHEMA \"Sales" + s + "\", \"sales" + s + "\", \"empty" + s + "\" CASCADE"));
    }
  } drop{this, pg, s};

  const auto profile = server_profile(pg, "pg-tables", false);
  ASSERT_TRUE(run([&]() { return manager->open_profile_session(profile); }).has_value());
  auto list = run([&]() { return manager->load_table_metadata("pg-tables", false); });
  ASSERT_TRUE(list.has_value()) << list.error().message();
  EXPECT_EQ(outline_of(*list, s),
            (std::vector<std::string>{"empty:", "Sales: Apple apple zebra", "sales: measures(p)"}));
  EXPECT_EQ(list->profileId, "pg-tables");
  EXPECT_EQ(list->sessionGeneration, shared_session("pg-tables")->id());
  const auto public_schema = std::find_if(list->schemas.begin(), list->schemas.end(),
                                          [](const auto& schema) { return schema.name == "public"; });
  EXPECT_NE(public_schema, list->schemas.end());
  for (const auto& schema : list->schemas) {
    EXPECT_FALSE(schema.name == "pg_catalog" || schema.name == "information_schema" ||
                 schema.name.starts_with("pg_toast") || schema.name.starts_with("pg_temp"))
        << schema.name;
  }

  // The cached list does not see a new table; a refresh does.
  ASSERT_TRUE(admin_query(pg, "CREATE TABLE \"empty" + s + "\".fresh (x int)"));
  auto cached = run([&]() { return manager->load_table_metadata("pg-tables", false); });
  ASSERT_TRUE(cached.has_value());
  EXPECT_EQ(cached->loadedAt, list->loadedAt);
  EXPECT_EQ(outline_of(*cached, s).front(), "empty:");
  auto refreshed = run([&]() { return manager->load_table_metadata("pg-tables", true); });
  ASSERT_TRUE(refreshed.has_value());
  EXPECT_EQ(outline_of(*refreshed, s).front(), "empty: fresh");
}

TEST_F(RealPostgresSessionWork, ServerEditorDefaultsAreSentOnlyWhenChangedOrStale) {
  ONDREL_REQUIRE_POSTGRES(pg);
  use_connect(direct_test_connect(pg));
  const std::string s = "_" + unique_suffix();
  const std::string quoted_schema = "Odd\"Name" + s;
  ASSERT_TRUE(admin_query(pg, "CREATE SCHEMA \"Odd\"\"Name" + s + "\""));
  struct DropAfter {
    RealPostgresSessionWork* test;
    const PostgresServer& pg;
    std::string s;
    ~DropAfter() { static_cast<void>(test->admin_query(pg, "DROP SCHEMA \"Odd\"\"Name" + s + "\" CASCADE")); }
  } drop{this, pg, s};

  const auto profile = server_profile(pg, "pg-defaults", false);
  ASSERT_TRUE(run([&]() { return manager->open_profile_session(profile); }).has_value());
  auto session = shared_session("pg-defaults");
  auto show = [&](const char* setting) {
    return first_cell_of(run([&]() {
      return session->client().query(std::string("SHOW ") + setting, ondrel::testing::ten_seconds());
    }));
  };
  auto apply = [&](std::optional<std::string> schema, std::optional<std::chrono::nanoseconds> timeout,
                   std::optional<connections::SqlTransactionStatus> status) {
    return run([&]() { return apply_postgres_editor_defaults(*session, schema, timeout, status); });
  };

  ASSERT_TRUE(apply(quoted_schema, std::chrono::milliseconds(2500), std::nullopt));
  const auto path = show("search_path");
  ASSERT_TRUE(path.has_value());
  EXPECT_TRUE(path->starts_with("\"Odd\"\"Name" + s + "\", \"$user\", public")) << *path;
  EXPECT_EQ(show("statement_timeout"), "2500ms");
  const auto applied = session->search_path_state().get();
  ASSERT_TRUE(applied.applied.has_value());

  // Unchanged: nothing is sent, so a value changed behind the state's back stays as it is.
  ASSERT_TRUE(run([&]() { return session->client().query("SET statement_timeout = 7000", ondrel::testing::ten_seconds()); }));
  ASSERT_TRUE(apply(quoted_schema, std::chrono::milliseconds(2500), std::nullopt));
  EXPECT_EQ(show("statement_timeout"), "7s");

  // Applied inside a transaction, then sent once more outside it.
  ASSERT_TRUE(run([&]() { return session->client().simple_query("BEGIN", ondrel::testing::ten_seconds()); }));
  ASSERT_TRUE(apply(quoted_schema, std::chrono::seconds(3), connections::SqlTransactionStatus::in_transaction));
  EXPECT_EQ(show("statement_timeout"), "3s");
  ASSERT_TRUE(run([&]() { return session->client().simple_query("ROLLBACK", ondrel::testing::ten_seconds()); }));
  EXPECT_EQ(show("statement_timeout"), "7s");  // the rollback undid it
  ASSERT_TRUE(apply(quoted_schema, std::chrono::seconds(3), std::nullopt));
  EXPECT_EQ(show("statement_timeout"), "3s");
  EXPECT_FALSE(session->statement_timeout_state().get().applied_in_transaction);

  // No limit any more: back to the server default.
  ASSERT_TRUE(apply(quoted_schema, std::nullopt, std::nullopt));
  EXPECT_EQ(show("statement_timeout"), "0");
  EXPECT_FALSE(session->statement_timeout_state().get().applied.has_value());

  // A default schema that no longer exists is refused by name and nothing is sent.
  auto missing = apply(std::string("gone" + s), std::nullopt, std::nullopt);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().code(), ErrorCode::sql_schema_not_found);
  EXPECT_EQ(missing.error().message(), "Schema \"gone" + s + "\" no longer exists. Pick another schema for this editor.");
  EXPECT_EQ(session->search_path_state().get(), applied);
}

}  // namespace
}  // namespace ondrel::postgres_connection::testing
