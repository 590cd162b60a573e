// Parameter values through session settings, against the real PostgreSQL test server.

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>

#include <exception>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/utf8.hpp"
#include "core/sql_parameters/bind_parameters_through_settings.hpp"
#include "core/postgres_test_connection.hpp"
#include "pgwire/connection.hpp"
#include "run_builder.hpp"
#include "support/run_async.hpp"
#include "support/test_servers.hpp"

namespace ondrel::sql_parameters {
namespace {

using testing::param;
using testing::run_of;
using ondrel::testing::run_async;

using ondrel::testing::ten_seconds;

using ondrel::testing::open_test_postgres;

using ondrel::testing::first_cell;

asio::awaitable<bool> run_ok(pgwire::Connection& connection, std::string sql) {
  auto result = co_await connection.simple_query(sql, ten_seconds());
  EXPECT_TRUE(result) << sql << ": " << (result ? "" : result.error().text);
  co_return static_cast<bool>(result);
}

asio::awaitable<std::optional<std::string>> setting(pgwire::Connection& connection, const std::string& name) {
  co_return co_await first_cell(connection, "SELECT pg_catalog.current_setting('" + name + "', true)");
}

asio::awaitable<bool> set_setting(pgwire::Connection& connection, const std::string& name, const std::string& value) {
  auto result = co_await connection.simple_query("SELECT pg_catalog.set_config('" + name + "', '" + value + "', false)",
                                                 ten_seconds());
  co_return static_cast<bool>(result);
}

constexpr const char* kText = R"("pg_catalog"."text")";

std::string read_back(int k, const std::string& type) {
  return "(pg_catalog.current_setting('ondrel.param_" + std::to_string(k) + "')::" + type + ")";
}

TEST(PostgresParameterSettingsServer, RepeatedNameIsSetOnceAndValuesNeverReachTheSql) {
  ONDREL_REQUIRE_POSTGRES(pg);
  const std::vector<std::string> values = {
      "O'Reilly",
      R"(back\slash \' \\)",
      "'; DROP TABLE pg_class; -- SELECT",
      "$$ $tag$ \"quoted\" E'x'",
      "line\nbreak\ttab é",
      "",
  };
  const std::vector<std::string> value_pieces = {"Reilly", "slash", "DROP", "$tag$", "quoted", "break"};
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto c = co_await open_test_postgres(pg, ex);
    CO_ASSERT(c);
    for (const std::string& value : values) {
      const PreparedRun run = run_of({"SELECT ", param(":v"), "::text AS a, length(", param(":v"), ") AS n"},
                                     {{":v", value}});
      auto bound = co_await bind_parameters_through_settings(run, *c, ten_seconds());
      CO_ASSERT(bound);
      EXPECT_EQ(bound->run.sql, "SELECT " + read_back(1, kText) + "::text AS a, length(" + read_back(1, kText) + ") AS n");
      EXPECT_TRUE(bound->run.parameters.empty());
      EXPECT_TRUE(bound->run.values.empty());
      EXPECT_EQ(bound->settings, std::vector<std::string>{"ondrel.param_1"});

      auto result = co_await c->simple_query(bound->run.sql, ten_seconds());
      CO_ASSERT(result);
      EXPECT_EQ(result->statements[0].rows.cell(0, 0), std::optional<std::string_view>(value));
      EXPECT_EQ(result->statements[0].rows.cell(0, 1),
                std::optional<std::string_view>(std::to_string(utf8::count_scalars(value))));
      for (const std::string& piece : value_pieces) {
        EXPECT_EQ(bound->run.sql.find(piece), std::string::npos) << piece;
      }
    }
  });
}

TEST(PostgresParameterSettingsServer, ValuesAreCastToTheTypeTheServerInfers) {
  ONDREL_REQUIRE_POSTGRES(pg);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto c = co_await open_test_postgres(pg, ex);
    CO_ASSERT(c);
    CO_ASSERT(co_await run_ok(*c, R"(CREATE DOMAIN pg_temp."we""ird" AS int CHECK (VALUE > 0))"));
    auto temp_schema = co_await first_cell(*c, "SELECT nspname FROM pg_namespace WHERE oid = pg_my_temp_schema()");
    CO_ASSERT(temp_schema);

    struct Case {
      PreparedRun run;
      std::string sql;
      std::string result;
    };
    const std::vector<Case> cases = {
        {run_of({"SELECT ", param(":n"), " + 1"}, {{":n", std::int64_t{41}}}),
         "SELECT " + read_back(1, R"("pg_catalog"."int4")") + " + 1", "42"},
        {run_of({"SELECT ", param(":ids"), "::int8[]"}, {{":ids", std::string("{1,2}")}}),
         "SELECT " + read_back(1, R"("pg_catalog"."_int8")") + "::int8[]", "{1,2}"},
        {run_of({"SELECT ", param(":w"), R"(::pg_temp."we""ird")"}, {{":w", std::int64_t{7}}}),
         "SELECT " + read_back(1, "\"" + *temp_schema + R"("."we""ird")") + R"(::pg_temp."we""ird")", "7"},
        // Nothing tells the server a type here; it reads the value back as text.
        {run_of({"SELECT ", param(":x")}, {{":x", std::string("plain")}}), "SELECT " + read_back(1, kText), "plain"},
    };
    for (const Case& t : cases) {
      auto bound = co_await bind_parameters_through_settings(t.run, *c, ten_seconds());
      CO_ASSERT(bound);
      EXPECT_EQ(bound->run.sql, t.sql);
      EXPECT_EQ(co_await first_cell(*c, bound->run.sql), std::optional<std::string>(t.result)) << t.sql;
    }
  });
}

TEST(PostgresParameterSettingsServer, WithoutValuesNoSettingChanges) {
  ONDREL_REQUIRE_POSTGRES(pg);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto c = co_await open_test_postgres(pg, ex);
    CO_ASSERT(c);
    CO_ASSERT(co_await set_setting(*c, "ondrel.param_1", "before1"));
    CO_ASSERT(co_await set_setting(*c, "ondrel.param_2", "before2"));
    // :a is null, :b has no value at all.
    const PreparedRun run = run_of({"SELECT ", param(":a"), " + 1 AS a, ", param(":b"), "::text AS b, ", param(":a")},
                                   {{":a", SqlNull{}}});
    auto bound = co_await bind_parameters_through_settings(run, *c, ten_seconds());
    CO_ASSERT(bound);
    EXPECT_TRUE(bound->settings.empty());
    EXPECT_EQ(bound->run.sql, R"(SELECT (NULL::"pg_catalog"."int4") + 1 AS a, (NULL::"pg_catalog"."text")::text AS b, )"
                              R"((NULL::"pg_catalog"."int4"))");
    EXPECT_EQ(co_await setting(*c, "ondrel.param_1"), std::optional<std::string>("before1"));
    EXPECT_EQ(co_await setting(*c, "ondrel.param_2"), std::optional<std::string>("before2"));
    auto result = co_await c->simple_query(bound->run.sql, ten_seconds());
    CO_ASSERT(result);
    EXPECT_EQ(result->statements[0].rows.cell(0, 0), std::nullopt);
    EXPECT_EQ(result->statements[0].rows.cell(0, 1), std::nullopt);
  });
}

TEST(PostgresParameterSettingsServer, NullFirstThenTextUsesTheSecondNumber) {
  ONDREL_REQUIRE_POSTGRES(pg);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto c = co_await open_test_postgres(pg, ex);
    CO_ASSERT(c);
    CO_ASSERT(co_await set_setting(*c, "ondrel.param_1", "keep"));
    const PreparedRun run = run_of({"SELECT ", param(":a"), "::int AS a, ", param(":b"), "::text AS b"},
                                   {{":a", SqlNull{}}, {":b", std::string("second")}});
    auto bound = co_await bind_parameters_through_settings(run, *c, ten_seconds());
    CO_ASSERT(bound);
    EXPECT_EQ(bound->settings, std::vector<std::string>{"ondrel.param_2"});
    EXPECT_EQ(bound->run.sql, R"(SELECT (NULL::"pg_catalog"."int4")::int AS a, )" + read_back(2, kText) + "::text AS b");
    EXPECT_EQ(co_await setting(*c, "ondrel.param_1"), std::optional<std::string>("keep"));
    EXPECT_EQ(co_await setting(*c, "ondrel.param_2"), std::optional<std::string>("second"));
    auto result = co_await c->simple_query(bound->run.sql, ten_seconds());
    CO_ASSERT(result);
    EXPECT_EQ(result->statements[0].rows.cell(0, 0), std::nullopt);
    EXPECT_EQ(result->statements[0].rows.cell(0, 1), std::optional<std::string_view>("second"));
  });
}

TEST(PostgresParameterSettingsServer, PrepareFailureIsReturnedBeforeAnySettingChanges) {
  ONDREL_REQUIRE_POSTGRES(pg);
  struct Case {
    PreparedRun run;
    const char* sqlstate;
  };
  const std::vector<Case> cases = {
      {run_of({"SELECT ", param(":a"), " FROM ondrel_no_such_table"}, {{":a", std::string("secret")}}), "42P01"},
      {run_of({"SELEC ", param(":a")}, {{":a", std::string("secret")}}), "42601"},
      {run_of({"SELECT ", param(":a"), " IS NULL"}, {{":a", std::string("secret")}}), "42P18"},
  };
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto c = co_await open_test_postgres(pg, ex);
    CO_ASSERT(c);
    CO_ASSERT(co_await set_setting(*c, "ondrel.param_1", "before"));
    for (const Case& t : cases) {
      auto bound = co_await bind_parameters_through_settings(t.run, *c, ten_seconds());
      CO_ASSERT(!bound);
      EXPECT_EQ(bound.error().kind, pgwire::ErrorKind::server);
      EXPECT_EQ(bound.error().sqlstate(), std::string_view(t.sqlstate)) << t.run.sql;
      EXPECT_EQ(co_await setting(*c, "ondrel.param_1"), std::optional<std::string>("before"));
    }
    EXPECT_FALSE(c->broken());
  });
}

TEST(PostgresParameterSettingsServer, SettingFailureIsReturnedAndNoSettingIsMade) {
  ONDREL_REQUIRE_POSTGRES(pg);
  // The server refuses text that is not valid in its encoding; the refusal comes from set_config.
  const std::vector<std::string> refused = {std::string("a\0b", 3), "\xff\xfe"};
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto c = co_await open_test_postgres(pg, ex);
    CO_ASSERT(c);
    CO_ASSERT(co_await set_setting(*c, "ondrel.param_1", "before1"));
    CO_ASSERT(co_await set_setting(*c, "ondrel.param_2", "before2"));
    for (const std::string& value : refused) {
      const PreparedRun run = run_of({"SELECT ", param(":ok"), "::text, ", param(":bad"), "::text"},
                                     {{":ok", std::string("fine")}, {":bad", value}});
      auto bound = co_await bind_parameters_through_settings(run, *c, ten_seconds());
      CO_ASSERT(!bound);
      EXPECT_EQ(bound.error().kind, pgwire::ErrorKind::server);
      EXPECT_EQ(bound.error().sqlstate(), std::string_view("22021"));
      // One call sets every value, so the valid one was not set either.
      EXPECT_EQ(co_await setting(*c, "ondrel.param_1"), std::optional<std::string>("before1"));
      EXPECT_EQ(co_await setting(*c, "ondrel.param_2"), std::optional<std::string>("before2"));
    }
    EXPECT_FALSE(c->broken());
  });
}

TEST(PostgresParameterSettingsServer, ReferencesOutsideTheTextAreRefusedBeforeAnythingIsSent) {
  ONDREL_REQUIRE_POSTGRES(pg);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto c = co_await open_test_postgres(pg, ex);
    CO_ASSERT(c);
    CO_ASSERT(co_await set_setting(*c, "ondrel.param_1", "before"));
    PreparedRun run = run_of({"SELECT ", param(":a")}, {{":a", std::string("secret")}});
    run.parameters[0].end = run.sql.size() + 1;
    auto bound = co_await bind_parameters_through_settings(run, *c, ten_seconds());
    CO_ASSERT(!bound);
    EXPECT_EQ(bound.error().kind, pgwire::ErrorKind::usage);
    EXPECT_EQ(co_await setting(*c, "ondrel.param_1"), std::optional<std::string>("before"));
  });
}

TEST(PostgresParameterSettingsServer, ClearingEmptiesExactlyTheSettingsTheBindingMade) {
  ONDREL_REQUIRE_POSTGRES(pg);
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto c = co_await open_test_postgres(pg, ex);
    CO_ASSERT(c);
    CO_ASSERT(co_await set_setting(*c, "ondrel.param_9", "not ours this time"));
    const PreparedRun run = run_of({"SELECT ", param(":a"), "::text, ", param(":n"), "::int, ", param(":b"), "::text"},
                                   {{":a", std::string("first secret")}, {":n", SqlNull{}}, {":b", std::string("s2")}});
    auto bound = co_await bind_parameters_through_settings(run, *c, ten_seconds());
    CO_ASSERT(bound);
    EXPECT_EQ(bound->settings, (std::vector<std::string>{"ondrel.param_1", "ondrel.param_3"}));
    auto ran = co_await c->simple_query(bound->run.sql, ten_seconds());
    CO_ASSERT(ran);
    EXPECT_EQ(ran->statements[0].rows.cell(0, 0), std::optional<std::string_view>("first secret"));

    auto cleared = co_await clear_parameter_settings(*c, bound->settings, ten_seconds());
    CO_ASSERT(cleared);
    EXPECT_EQ(co_await setting(*c, "ondrel.param_1"), std::optional<std::string>(""));
    EXPECT_EQ(co_await setting(*c, "ondrel.param_3"), std::optional<std::string>(""));
    EXPECT_EQ(co_await setting(*c, "ondrel.param_9"), std::optional<std::string>("not ours this time"));
    // A statement that reads the same place again no longer sees the value.
    EXPECT_EQ(co_await first_cell(*c, bound->run.sql), std::optional<std::string>(""));
  });
}

TEST(PostgresParameterSettingsServer, ClearingInsideTransactions) {
  ONDREL_REQUIRE_POSTGRES(pg);
  const PreparedRun committed = run_of({"SELECT ", param(":v"), "::text"}, {{":v", std::string("in block")}});
  const PreparedRun failing = run_of({"SELECT ", param(":v"), "::int"}, {{":v", std::string("not a number secret")}});
  run_async([&](asio::any_io_executor ex) -> asio::awaitable<void> {
    auto c = co_await open_test_postgres(pg, ex);
    CO_ASSERT(c);
    // A committed block: the clearing is part of it and stays.
    CO_ASSERT(co_await run_ok(*c, "BEGIN"));
    auto bound = co_await bind_parameters_through_settings(committed, *c, ten_seconds());
    CO_ASSERT(bound);
    EXPECT_EQ(co_await first_cell(*c, bound->run.sql), std::optional<std::string>("in block"));
    CO_ASSERT(co_await clear_parameter_settings(*c, bound->settings, ten_seconds()));
    CO_ASSERT(co_await run_ok(*c, "COMMIT"));
    EXPECT_EQ(co_await setting(*c, "ondrel.param_1"), std::optional<std::string>(""));

    // A block that fails: nothing can run until the rollback, which takes the setting with it.
    CO_ASSERT(co_await run_ok(*c, "BEGIN"));
    bound = co_await bind_parameters_through_settings(failing, *c, ten_seconds());
    CO_ASSERT(bound);
    auto failed = co_await c->simple_query(bound->run.sql, ten_seconds());
    CO_ASSERT(!failed);
    EXPECT_EQ(c->transaction_status(), 'E');
    CO_ASSERT(co_await clear_parameter_settings(*c, bound->settings, ten_seconds()));
    EXPECT_EQ(c->transaction_status(), 'E');
    CO_ASSERT(co_await run_ok(*c, "ROLLBACK"));
    EXPECT_EQ(co_await setting(*c, "ondrel.param_1"), std::optional<std::string>(""));
  });
}

}  // namespace
}  // namespace ondrel::sql_parameters
