// Placeholders found only where each engine sees them, and the parameters detected from them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sql_text/parameter_detection.hpp"
#include "core/sql_text/placeholder_scanner.hpp"

namespace ondrel::sql_text {
namespace {

constexpr auto P = SqlDialect::Postgres;
constexpr auto M = SqlDialect::MySql;
constexpr auto L = SqlDialect::Sqlite;
constexpr auto S = SqlDialect::SqlServer;

std::vector<std::string> placeholders(std::string_view text, SqlDialect dialect) {
  std::vector<std::string> found;
  for (const ParameterToken& t : scan_parameter_tokens(text, dialect)) {
    if (t.kind == ParameterTokenKind::Placeholder) found.emplace_back(text.substr(t.start, t.end - t.start));
  }
  return found;
}

using Names = std::vector<std::string>;

TEST(PlaceholderScanner, FindsPlaceholdersOnlyWhereTheEngineSeesThem) {
  const struct {
    const char* text;
    Names postgres, mysql, sqlite, sqlserver;
  } cases[] = {
      {"SELECT ':x', a::int, b[1:2] FROM t -- :y", {}, {}, {}, {}},
      {"/* a /* b */ :x */", {}, {":x"}, {":x"}, {}},
      {"SELECT E'it\\'s :x'", {}, {}, {":x"}, {":x"}},
      {"SELECT 'it\\'s :x'", {":x"}, {}, {":x"}, {":x"}},
      {"SELECT 1 # :x", {":x"}, {}, {":x"}, {":x"}},
      {"SELECT [a:b]", {}, {}, {}, {}},
      {"SELECT `a:b`", {}, {}, {}, {}},
      {"SELECT $1abc, a$1, $$ :x $$, $body$ :y $body$, $ 1", {"$1"}, {":x", ":y"}, {":x", ":y"}, {":x", ":y"}},
      {"SELECT ?, ?12", {}, {"?", "?"}, {"?"}, {}},
      {"SELECT @@ROWCOUNT, x@y, 1@y, @a, @_b, @", {}, {}, {}, {"@a", "@_b"}},
      {"SELECT \"x:y\", :ok", {":ok"}, {":ok"}, {":ok"}, {":ok"}},
      {"SELECT \"it\\\" :x\"", {":x"}, {}, {":x"}, {":x"}},
      {"SELECT a.:b, x::y, :1", {}, {}, {}, {}},
      {"SELECT 'open :x", {}, {}, {}, {}},
      {"SELECT \"open :x", {}, {}, {}, {}},
      {"SELECT `open :x", {":x"}, {}, {}, {":x"}},
      {"SELECT [open :x", {":x"}, {":x"}, {}, {}},
      {"/* open :x", {}, {}, {}, {}},
      {"SELECT $q$ open :x", {}, {":x"}, {":x"}, {":x"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(placeholders(c.text, P), c.postgres) << "postgres: " << c.text;
    EXPECT_EQ(placeholders(c.text, M), c.mysql) << "mysql: " << c.text;
    EXPECT_EQ(placeholders(c.text, L), c.sqlite) << "sqlite: " << c.text;
    EXPECT_EQ(placeholders(c.text, S), c.sqlserver) << "sqlserver: " << c.text;
  }
}

TEST(PlaceholderScanner, ReportsWordsAndPunctuation) {
  const std::vector<ParameterToken> tokens = scan_parameter_tokens("x@y 1.5e3 é$ (", S);
  ASSERT_EQ(tokens.size(), 5u);
  EXPECT_EQ(tokens[0].kind, ParameterTokenKind::Word);
  EXPECT_EQ(tokens[1].kind, ParameterTokenKind::Punctuation);
  EXPECT_EQ(tokens[1].punctuation, '@');
  EXPECT_EQ(tokens[2].kind, ParameterTokenKind::Word);
  EXPECT_EQ(tokens[3].kind, ParameterTokenKind::Word);  // "é$": non-ASCII bytes and "$" continue a word
  EXPECT_EQ(tokens[3].end - tokens[3].start, 3u);
  EXPECT_EQ(tokens[4].punctuation, '(');
}

struct Want {
  Want(std::string name_, std::string label_, bool numeric_ = false, std::optional<std::string> cast_ = std::nullopt)
      : name(std::move(name_)), label(std::move(label_)), numeric(numeric_), cast(std::move(cast_)) {}
  std::string name;
  std::string label;
  bool numeric;
  std::optional<std::string> cast;
};

std::vector<Want> detect_one(std::string_view sql, SqlDialect dialect) {
  const std::string_view statements[] = {sql};
  const auto lists = detect_sql_parameters(statements, sql, dialect);
  std::vector<Want> out;
  for (const DetectedParameter& p : lists.at(0)) {
    out.push_back(Want{p.name, p.label, p.numeric, p.cast_type});
  }
  return out;
}

void expect_detected(std::string_view sql, SqlDialect dialect, const std::vector<Want>& expected) {
  const std::vector<Want> found = detect_one(sql, dialect);
  ASSERT_EQ(found.size(), expected.size()) << sql;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(found[i].name, expected[i].name) << sql << " #" << i;
    EXPECT_EQ(found[i].label, expected[i].label) << sql << " #" << i;
    EXPECT_EQ(found[i].numeric, expected[i].numeric) << sql << " #" << i;
    EXPECT_EQ(found[i].cast, expected[i].cast) << sql << " #" << i;
  }
}

TEST(ParameterDetection, NamesLabelsAndHints) {
  expect_detected("SELECT $2, $1, $02", P, {{"$2", "$2"}, {"$1", "$1"}, {"$2", "$2"}});
  expect_detected("SELECT $99999999999", P, {{"$0", "$0"}});
  expect_detected("SELECT data ? 'k'", P, {});
  expect_detected("SELECT $1::INT, $2 :: int, $3::Timestamptz", P,
                  {{"$1", "$1", true, "int"}, {"$2", "$2", false, std::nullopt}, {"$3", "$3", false, "timestamptz"}});
  expect_detected("SELECT :Name, :name", P, {{":Name", ":Name"}, {":name", ":name"}});
  expect_detected("CREATE FUNCTION f(int) RETURNS int AS $$ SELECT $1 $$ LANGUAGE sql", P, {});
  expect_detected("DO $$ BEGIN PERFORM :x; END $$", P, {});
  expect_detected("SELECT $q$ :x $q$", P, {});
  expect_detected("SELECT * FROM t LIMIT ?, ?", M, {{"?1", "?1", true}, {"?2", "?2", false}});
  expect_detected("SELECT '?', ?", M, {{"?1", "?1"}});
  expect_detected("SELECT ?, ?3", L, {{"?1", "?1"}});
  expect_detected("SELECT * FROM t OFFSET ? FETCH NEXT :n ROWS ONLY", L, {{"?1", "?1", true}, {":n", ":n", true}});
  expect_detected("SELECT TOP (@n) * FROM t WHERE a = @A", S, {{"@n", "@n", true}, {"@a", "@A"}});
  expect_detected("EXEC p @arg = @Y, @z", S, {{"@y", "@Y"}, {"@z", "@z"}});
  expect_detected("SELECT @x = @y", S, {{"@x", "@x"}, {"@y", "@y"}});
  expect_detected("?", M, {{"?1", "?1"}});
  expect_detected("PREPARE s FROM 'SELECT ?'; ", M, {});
  expect_detected("deallocate prepare s", M, {});
}

TEST(ParameterDetection, NumbersQuestionMarksAcrossTheScript) {
  const std::string script = "SELECT ?; SELECT ?, :a; SELECT ?";
  const std::string_view statements[] = {"SELECT ?", " SELECT ?, :a", " SELECT ?"};
  const auto lists = detect_sql_parameters(statements, script, M);
  ASSERT_EQ(lists.size(), 3u);
  ASSERT_EQ(lists[0].size(), 1u);
  EXPECT_EQ(lists[0][0].name, "?1");
  ASSERT_EQ(lists[1].size(), 2u);
  EXPECT_EQ(lists[1][0].name, "?2");
  EXPECT_EQ(lists[1][0].start, 8u);
  EXPECT_EQ(lists[1][0].end, 9u);
  EXPECT_EQ(lists[1][1].name, ":a");
  EXPECT_EQ(lists[1][1].start, 11u);
  EXPECT_EQ(lists[1][1].end, 13u);
  ASSERT_EQ(lists[2].size(), 1u);
  EXPECT_EQ(lists[2][0].name, "?3");
}

TEST(ParameterDetection, SqlServerDeclaredVariablesAreNotParameters) {
  const std::string script = "DECLARE @a int = @p, @b int;\nSELECT @a, @B, @p, @@ROWCOUNT;\nDECLARE @c int SELECT @c, @d";
  const std::string_view statements[] = {"DECLARE @a int = @p, @b int", "SELECT @a, @B, @p, @@ROWCOUNT",
                                         "DECLARE @c int SELECT @c, @d"};
  const auto lists = detect_sql_parameters(statements, script, S);
  ASSERT_EQ(lists.size(), 3u);
  ASSERT_EQ(lists[0].size(), 1u);
  EXPECT_EQ(lists[0][0].name, "@p");
  ASSERT_EQ(lists[1].size(), 1u);
  EXPECT_EQ(lists[1][0].name, "@p");
  ASSERT_EQ(lists[2].size(), 1u);
  EXPECT_EQ(lists[2][0].name, "@d");
}

TEST(ParameterDetection, NumericTypeNames) {
  for (const char* name : {"int", "int4", "bigint", "numeric", "double", "money", "smallint", "oid"}) {
    EXPECT_TRUE(is_numeric_type_name(name)) << name;
  }
  for (const char* name : {"INT", "text", "int4[]", "double precision", "", "timestamptz"}) {
    EXPECT_FALSE(is_numeric_type_name(name)) << name;
  }
}

}  // namespace
}  // namespace ondrel::sql_text
