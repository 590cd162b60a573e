// Secrets removed from SQL text, one table of cases per dialect.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sql_secrets/format_secret_arguments.hpp"
#include "core/sql_secrets/sql_literal.hpp"
#include "core/sql_secrets/sql_redaction.hpp"

namespace ondrel::sql_secrets {
namespace {

struct Case {
  const char* sql;
  const char* expected;
};

void expect_cases(SqlDialect dialect, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const RedactedSql result = redact_sql_secrets(c.sql, dialect);
    EXPECT_EQ(result.text(), c.expected) << c.sql;
    EXPECT_EQ(result.changed(), std::string_view(c.sql) != c.expected) << c.sql;
  }
}

TEST(SqlRedaction, UnchangedTextIsTheInputItself) {
  const std::string sql = "SELECT 'plain', \"ident\" FROM t WHERE a = 'b' -- note\n";
  const RedactedSql result = redact_sql_secrets(sql, SqlDialect::Postgres);
  EXPECT_FALSE(result.changed());
  EXPECT_EQ(result.text().data(), sql.data());
  EXPECT_EQ(result.text().size(), sql.size());
}

TEST(SqlRedaction, Postgres) {
  expect_cases(SqlDialect::Postgres, {
      {"CREATE ROLE app LOGIN PASSWORD 's3cret'", "CREATE ROLE app LOGIN PASSWORD <redacted>"},
      {"ALTER USER app WITH PASSWORD = 'x' VALID UNTIL 'infinity'", "ALTER USER app WITH PASSWORD = <redacted> VALID UNTIL 'infinity'"},
      {"ALTER ROLE app PASSWORD E'it\\'s'", "ALTER ROLE app PASSWORD <redacted>"},
      {"ALTER ROLE app PASSWORD ''", "ALTER ROLE app PASSWORD ''"},
      {"ALTER ROLE app PASSWORD '  '", "ALTER ROLE app PASSWORD '  '"},
      {"ALTER ROLE app PASSWORD '%L'", "ALTER ROLE app PASSWORD '%L'"},
      {"ALTER ROLE app PASSWORD '%1$s'", "ALTER ROLE app PASSWORD '%1$s'"},
      {"ALTER ROLE app ENCRYPTED PASSWORD $$pw$$;", "ALTER ROLE app ENCRYPTED PASSWORD <redacted>;"},
      {"CREATE USER MAPPING FOR u SERVER s OPTIONS (user 'a', password 'pw')",
       "CREATE USER MAPPING FOR u SERVER s OPTIONS (user 'a', password <redacted>)"},
      {"SELECT SECRET 'keep'", "SELECT SECRET 'keep'"},
      {"PRAGMA key = \"abc\"", "PRAGMA key = \"abc\""},
      {"SELECT dblink_connect('host=h user=u password=pw dbname=d')",
       "SELECT dblink_connect('host=h user=u password=<redacted> dbname=d')"},
      {"SELECT dblink('dbname=d PassWord = ''p w''', 'select 1')",
       "SELECT dblink('dbname=d PassWord = <redacted>', 'select 1')"},
      {"SELECT 'postgres://alice:pw@db.example/x'", "SELECT 'postgres://alice:<redacted>@db.example/x'"},
      {"SELECT 'mysql://bob:pw'", "SELECT 'mysql://bob:<redacted>'"},
      {"SELECT 'https://example.com:8443/x'", "SELECT 'https://example.com:8443/x'"},
      {"SELECT format('ALTER ROLE %I PASSWORD %L', r, pw)", "SELECT format('ALTER ROLE %I PASSWORD %L', r, pw)"},
      {"SELECT format('ALTER ROLE %I PASSWORD %L', 'app', 'pw')",
       "SELECT format('ALTER ROLE %I PASSWORD %L', 'app', <redacted>)"},
      {"SELECT format('PASSWORD %2$L user %1$I', 'app', 'pw')", "SELECT format('PASSWORD %2$L user %1$I', 'app', <redacted>)"},
      {"SELECT format('%s PASSWORD %L', f('a', 'b'), 'pw')", "SELECT format('%s PASSWORD %L', f('a', 'b'), <redacted>)"},
      {"SELECT 'ALTER ROLE x PASSWORD ' || 'pw'", "SELECT 'ALTER ROLE x PASSWORD ' || <redacted>"},
      {"SELECT 'ALTER ROLE x PASSWORD ' || quote_literal('pw')", "SELECT 'ALTER ROLE x PASSWORD ' || quote_literal(<redacted>)"},
      {"SELECT 'a' || 'b'", "SELECT 'a' || 'b'"},
      {"DO $body$ BEGIN EXECUTE 'ALTER ROLE x PASSWORD ''pw'''; END $body$",
       "DO $body$ BEGIN EXECUTE 'ALTER ROLE x PASSWORD <redacted>'; END $body$"},
      {"DO $$ BEGIN ALTER ROLE x PASSWORD 'pw'; END $$", "DO $$ BEGIN ALTER ROLE x PASSWORD <redacted>; END $$"},
      // A password statement nested three levels deep inside literals is still redacted.
      {"SELECT $a$ $b$ $c$ ALTER ROLE x PASSWORD 'pw' $c$ $b$ $a$", "SELECT $a$ $b$ $c$ ALTER ROLE x PASSWORD <redacted> $c$ $b$ $a$"},
      // At the fourth level a literal with a quote and a password keyword is replaced whole.
      {"SELECT $a$ $b$ $c$ $d$ PASSWORD 'pw' $d$ $c$ $b$ $a$", "SELECT $a$ $b$ $c$ <redacted> $c$ $b$ $a$"},
      {"SELECT $a$ $b$ $c$ $d$ 'harmless' $d$ $c$ $b$ $a$", "SELECT $a$ $b$ $c$ $d$ 'harmless' $d$ $c$ $b$ $a$"},
      {"SELECT 'postgres://u:pw@h", "SELECT 'postgres://u:<redacted>@h"},
      {"SELECT \"password\" FROM t WHERE \"password\" = 'x'", "SELECT \"password\" FROM t WHERE \"password\" = <redacted>"},
      {"SELECT 1; 'x'", "SELECT 1; 'x'"},
      {"SELECT U&'d\\0061t'", "SELECT U&'d\\0061t'"},
  });
}

TEST(SqlRedaction, MySql) {
  expect_cases(SqlDialect::MySql, {
      {"CREATE USER 'app'@'%' IDENTIFIED BY 'pw'", "CREATE USER 'app'@'%' IDENTIFIED BY <redacted>"},
      {"ALTER USER app IDENTIFIED WITH mysql_native_password BY \"pw\"",
       "ALTER USER app IDENTIFIED WITH mysql_native_password BY <redacted>"},
      {"CREATE USER a IDENTIFIED WITH caching_sha2_password AS '$A$005$hash'",
       "CREATE USER a IDENTIFIED WITH caching_sha2_password AS <redacted>"},
      {"CREATE USER a IDENTIFIED VIA ed25519 USING PASSWORD('pw')", "CREATE USER a IDENTIFIED VIA ed25519 USING PASSWORD(<redacted>)"},
      {"ALTER USER a IDENTIFIED WITH p USING 'x'", "ALTER USER a IDENTIFIED WITH p USING <redacted>"},
      {"ALTER USER a IDENTIFIED BY 'new' REPLACE 'old'", "ALTER USER a IDENTIFIED BY <redacted> REPLACE <redacted>"},
      {"SET PASSWORD = 'pw'", "SET PASSWORD = <redacted>"},
      {"SET PASSWORD FOR 'app'@'localhost' = 'pw'", "SET PASSWORD FOR 'app'@'localhost' = <redacted>"},
      {"SET PASSWORD FOR app = PASSWORD('pw')", "SET PASSWORD FOR app = PASSWORD(<redacted>)"},
      {"SELECT * FROM t ORDER BY 'x'", "SELECT * FROM t ORDER BY 'x'"},
      {"CHANGE MASTER TO MASTER_PASSWORD = 'pw'", "CHANGE MASTER TO MASTER_PASSWORD = <redacted>"},
      {"CREATE USER a IDENTIFIED BY _utf8mb4 'pw'", "CREATE USER a IDENTIFIED BY _utf8mb4 <redacted>"},
      {"CREATE USER a IDENTIFIED BY _utf8mb4'pw'", "CREATE USER a IDENTIFIED BY <redacted>"},
      {"_latin1 'x'", "_latin1 'x'"},
      {"CREATE USER a IDENTIFIED BY 'it\\'s'", "CREATE USER a IDENTIFIED BY <redacted>"},
      {"CREATE USER a IDENTIFIED BY ''", "CREATE USER a IDENTIFIED BY ''"},
      {"/*!80000 CREATE USER a IDENTIFIED BY 'pw' */", "/*!80000 CREATE USER a IDENTIFIED BY <redacted> */"},
      {"SELECT 'mysql://root:pw@localhost'", "SELECT 'mysql://root:<redacted>@localhost'"},
      {"SELECT `password` FROM t WHERE `password` = 'x'", "SELECT `password` FROM t WHERE `password` = <redacted>"},
      {"SELECT 1--'x'", "SELECT 1--'x'"},
      {"SELECT 'a' # it's\n", "SELECT 'a' # it's\n"},
      {"SELECT \"conn password=pw\"", "SELECT \"conn password=<redacted>\""},
      // The same literal after a statement end starts afresh: no IDENTIFIED carried over.
      {"CREATE USER a IDENTIFIED BY 'pw'; SELECT 1 ORDER BY 'x'", "CREATE USER a IDENTIFIED BY <redacted>; SELECT 1 ORDER BY 'x'"},
  });
}

TEST(SqlRedaction, SqlServer) {
  expect_cases(SqlDialect::SqlServer, {
      {"CREATE LOGIN app WITH PASSWORD = N'pw', CHECK_POLICY = OFF", "CREATE LOGIN app WITH PASSWORD = <redacted>, CHECK_POLICY = OFF"},
      {"ALTER LOGIN app WITH PASSWORD = 'new' OLD_PASSWORD = 'old'", "ALTER LOGIN app WITH PASSWORD = <redacted> OLD_PASSWORD = <redacted>"},
      {"CREATE DATABASE SCOPED CREDENTIAL c WITH IDENTITY = 'u', SECRET = 'key'",
       "CREATE DATABASE SCOPED CREDENTIAL c WITH IDENTITY = 'u', SECRET = <redacted>"},
      {"CREATE MASTER KEY ENCRYPTION BY PASSWORD = 'pw'", "CREATE MASTER KEY ENCRYPTION BY PASSWORD = <redacted>"},
      {"EXEC sp_executesql N'CREATE LOGIN x WITH PASSWORD = ''pw'''", "EXEC sp_executesql N'CREATE LOGIN x WITH PASSWORD = <redacted>'"},
      {"SELECT [password] FROM t WHERE [pass]]word] = 'x'", "SELECT [password] FROM t WHERE [pass]]word] = 'x'"},
      {"SELECT \"password\" = 'x'", "SELECT \"password\" = <redacted>"},
      {"SELECT 'Server=s;User Id=u;Password=pw;'", "SELECT 'Server=s;User Id=u;Password=<redacted>'"},
      {"SELECT 1 /* outer /* inner */ still */ , 'x'", "SELECT 1 /* outer /* inner */ still */ , 'x'"},
  });
}

TEST(SqlRedaction, Sqlite) {
  expect_cases(SqlDialect::Sqlite, {
      {"PRAGMA key = 'pw'", "PRAGMA key = <redacted>"},
      {"PRAGMA rekey='pw'", "PRAGMA rekey=<redacted>"},
      {"PRAGMA hexkey = \"00ff\"", "PRAGMA hexkey = <redacted>"},
      {"PRAGMA main.hexrekey(\"00ff\")", "PRAGMA main.hexrekey(<redacted>)"},
      {"PRAGMA key = ''", "PRAGMA key = ''"},
      {"\"key\"", "\"key\""},
      {"SELECT SECRET 'x'", "SELECT SECRET 'x'"},
      {"ATTACH 'file:x.db?password=pw' AS x", "ATTACH 'file:x.db?password=<redacted>' AS x"},
      {"SELECT [key] = 'x'", "SELECT [key] = <redacted>"},
      {"SELECT `a``b`, X'00ff'", "SELECT `a``b`, X'00ff'"},
  });
}

// A comment is not SQL, but a password in it would be kept in the clear like the statement.
TEST(SqlRedaction, CommentsWithSecretsAreMasked) {
  expect_cases(SqlDialect::Postgres, {
      {"SELECT 1 -- password is hunter2\nFROM t", "SELECT 1 -- <redacted>\nFROM t"},
      {"SELECT 1 /* db_password: hunter2 */", "SELECT 1 /* <redacted> */"},
      {"SELECT 1 /* identified by hunter2", "SELECT 1 /* <redacted>"},
      {"-- see postgres://u:hunter2@h/db\nSELECT 1", "-- see postgres://u:<redacted>@h/db\nSELECT 1"},
      {"-- passwords_table is read below\nSELECT 1", "-- passwords_table is read below\nSELECT 1"},
      {"SELECT 1 -- ordinary note", "SELECT 1 -- ordinary note"},
  });
  expect_cases(SqlDialect::MySql, {
      {"SELECT 1 # password hunter2\n", "SELECT 1 # <redacted>\n"},
      {"SELECT 1 -- identified by x", "SELECT 1 -- <redacted>"},
  });
}

TEST(SqlRedaction, MaskAllLiteralsKeepsBlankPlaceholderAndKeywordLiterals) {
  const RedactedSql r =
      redact_sql_secrets("SELECT 'a', '', '%s', 'set password'", SqlDialect::Postgres, 0, true);
  EXPECT_EQ(r.text(), "SELECT <redacted>, '', '%s', 'set password'");
}

TEST(SqlLiteral, ParsesEveryQuotingForm) {
  struct LiteralCase {
    const char* token;
    bool escapes;
    const char* opening;
    const char* content;
    const char* closing;
    char quote;  // 0: none
  };
  const std::vector<LiteralCase> cases = {
      {"'it''s'", false, "'", "it's", "'", '\''},
      {"E'a\\'b\\n'", false, "E'", "a'b\\n", "'", '\''},
      {"'a\\'b'", true, "'", "a'b", "'", '\''},
      {"'a\\", true, "'", "a\\", "", '\''},
      {"'open", false, "'", "open", "", '\''},
      {"$t$body$t$", false, "$t$", "body", "$t$", 0},
      {"$t$body", false, "$t$", "body", "", 0},
      {"$t$", false, "$t$", "", "", 0},
      {"$x", false, "$x", "", "", 0},
      {"\"a\"\"b\"", true, "\"", "a\"b", "\"", '"'},
      {"U&'x'", false, "U&'", "x", "'", '\''},
      {"plain", false, "", "plain", "", 0},
  };
  for (const auto& c : cases) {
    const LiteralParts parts = parse_sql_string_literal(c.token, c.escapes);
    EXPECT_EQ(parts.opening, c.opening) << c.token;
    EXPECT_EQ(parts.content, c.content) << c.token;
    EXPECT_EQ(parts.closing, c.closing) << c.token;
    EXPECT_EQ(parts.quote.value_or('\0'), c.quote) << c.token;
  }
}

TEST(SqlLiteral, PasswordKeywordAtTheEnd) {
  EXPECT_TRUE(ends_with_password_keyword("ALTER ROLE x password = ( '"));
  EXPECT_TRUE(ends_with_password_keyword("master_PASSWORD\u00a0"));
  EXPECT_FALSE(ends_with_password_keyword("PASSWORD x"));
  EXPECT_FALSE(ends_with_password_keyword("ASSWORD"));
}

TEST(FormatSecretArguments, FollowsSequentialExplicitAndStarPlaceholders) {
  struct FormatCase {
    const char* format;
    std::vector<std::size_t> secret;
  };
  const std::vector<FormatCase> cases = {
      {"ALTER ROLE %I PASSWORD %L", {1}},
      {"PASSWORD %2$L user %1$I", {1}},
      {"%% PASSWORD %s", {0}},
      {"PASSWORD %*s", {1}},
      {"PASSWORD %-10s and PASSWORD %s", {0, 1}},
      {"PASSWORD %x %s", {}},  // an unknown conversion abandons the placeholder
      {"PASSWORD %0$s", {0}},  // argument number 0 counts as none
      {"password = %s; PASSWORD %1$s", {0}},
      {"no secret %s %s", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(format_secret_arguments(c.format), c.secret) << c.format;
}

TEST(SqlDialectForEngine, MapsEngines) {
  EXPECT_EQ(sql_dialect_for_engine("mariadb"), SqlDialect::MySql);
  EXPECT_EQ(sql_dialect_for_engine("mysql"), SqlDialect::MySql);
  EXPECT_EQ(sql_dialect_for_engine("sqlite"), SqlDialect::Sqlite);
  EXPECT_EQ(sql_dialect_for_engine("sqlserver"), SqlDialect::SqlServer);
  EXPECT_EQ(sql_dialect_for_engine("postgres"), SqlDialect::Postgres);
  EXPECT_EQ(sql_dialect_for_engine("duckdb"), SqlDialect::Postgres);
}

}  // namespace
}  // namespace ondrel::sql_secrets
