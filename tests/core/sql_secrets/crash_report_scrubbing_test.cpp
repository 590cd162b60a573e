// Crash-report scrubbing: one table per scrubber, the order between them, and the 512-character cut.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sql_secrets/crash_report_scrubbing.hpp"

namespace ondrel::sql_secrets {
namespace {

struct Case {
  std::string text;
  std::string expected;
};

void expect_scrubbed(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(scrub_crash_report_text(c.text), c.expected) << c.text;
}

TEST(CrashReportScrubbing, DatabaseConnectionUrls) {
  expect_scrubbed({
      {"connect postgres://app:pw@db.internal:5432/main failed", "connect postgres://[redacted] failed"},
      {"POSTGRESQL://x/y", "POSTGRESQL://[redacted]"},
      {"url=jdbc:mysql://h/db?user=a", "url=jdbc:mysql://[redacted]"},
      {"mongodb+srv://cluster0/x and redis://:pw@cache", "mongodb+srv://[redacted] and redis://[redacted]"},
      {"sqlserver://h;password=x", "sqlserver://[redacted]"},
      // The scheme must start a word; an unlisted scheme without credentials stays.
      {"mypostgres://h/x", "mypostgres://h/x"},
      {"see https://example.org/docs", "see https://example.org/docs"},
  });
}

TEST(CrashReportScrubbing, UrlsWithCredentials) {
  expect_scrubbed({
      {"fetch https://bob:hunter2@example.com/x failed", "fetch https://[redacted] failed"},
      {"s3+https://key:sec/ret@bucket", "s3+https://key:sec/ret@bucket"},
      {"S3+HTTPS://key:secret@bucket/a", "S3+HTTPS://[redacted]"},
      {"ftp://host/path", "ftp://host/path"},
  });
}

TEST(CrashReportScrubbing, BearerTokens) {
  expect_scrubbed({
      {"got BEARER tok_123 from cache", "got Bearer [redacted] from cache"},
      {"bearer\tabc", "Bearer [redacted]"},
      {"unbearer abc", "unbearer abc"},
      {"bearer", "bearer"},
  });
}

TEST(CrashReportScrubbing, JsonWebTokens) {
  expect_scrubbed({
      {"jwt eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.abc_-1 rest", "jwt [jwt] rest"},
      {"eyJa.eyJb.", "[jwt]"},
      {"xeyJa.b.c", "xeyJa.b.c"},
      {"eyJonly", "eyJonly"},
  });
}

TEST(CrashReportScrubbing, CredentialAssignments) {
  expect_scrubbed({
      {"password=hunter2 host=db", "password=[redacted] host=db"},
      {"API_KEY: abc123", "API_KEY: [redacted]"},
      {"pwd = x y", "pwd = [redacted] y"},
      {"Token:abc", "Token:[redacted]"},
      {"apikey=1 api-key=2", "apikey=[redacted] api-key=[redacted]"},
      {"Authorization: Basic dXNlcg==", "Authorization: [redacted] dXNlcg=="},
      {"secrets=1", "secrets=1"},
      {"mypassword=x", "mypassword=x"},
      {"password is required", "password is required"},
      // A malformed byte elsewhere in the text does not stop the scrubbing.
      {"\xff password=hunter2", "\xff password=[redacted]"},
  });
}

TEST(CrashReportScrubbing, SingleQuotedValues) {
  expect_scrubbed({
      {"value 'abc' here", "value '…' here"},
      {"'it''s'", "'…'"},
      {R"('a\'b' and 'c')", "'…' and '…'"},
      {"''", "'…'"},
      {"unterminated 'abc", "unterminated 'abc"},
  });
}

TEST(CrashReportScrubbing, DoubleQuotedValues) {
  expect_scrubbed({
      {R"(say "hello \"x\"" ok)", R"(say "…" ok)"},
      {R"(relation "users" does not exist)", R"(relation "…" does not exist)"},
      {R"("a" "b")", R"("…" "…")"},
      {R"(open "abc)", R"(open "abc)"},
  });
}

TEST(CrashReportScrubbing, BacktickQuotedValues) {
  expect_scrubbed({
      {"near `col` x", "near `…` x"},
      {"``", "`…`"},
      {"one ` only", "one ` only"},
  });
}

TEST(CrashReportScrubbing, ParenthesisedValueLists) {
  expect_scrubbed({
      {"Key (id)=(42) already exists.", "Key (id)=(…) already exists."},
      {"Key (a, b)=(1, x y) is duplicated", "Key (a, b)=(…) is duplicated"},
      {"f(1)", "f(1)"},
      {"x=(open", "x=(open"},
  });
}

TEST(CrashReportScrubbing, SqliteErrorObjectNames) {
  expect_scrubbed({
      {"no such table: main.users", "no such table: […]"},
      {"UNIQUE constraint failed: users.email, users.name", "UNIQUE constraint failed: […]"},
      {"no such column: [a].b", "no such column: […]"},
      {"Duplicate column name: c1", "Duplicate column name: […]"},
      {"no such collation sequence: nocase2", "no such collation sequence: […]"},
      {"no such thing: x", "no such thing: x"},
  });
}

TEST(CrashReportScrubbing, PermissionErrorObjectNames) {
  expect_scrubbed({
      {"permission denied for table accounts", "permission denied for table […]"},
      {"must be owner of function f(integer)", "must be owner of function […]"},
      {"cannot drop table orders because other objects depend on it",
       "cannot drop table […] because other objects depend on it"},
      {"must be owner of materialized view sales.mv", "must be owner of materialized view […]"},
      {"permission denied for relation", "permission denied for relation"},
  });
}

TEST(CrashReportScrubbing, ObjectNamesBeforeTheirState) {
  expect_scrubbed({
      {"column foo.bar does not exist", "column […] does not exist"},
      {"function f(int) does not exist", "function […] does not exist"},
      {"index idx_a already exists", "index […] already exists"},
      {"constraint c1 of relation t", "constraint […] of relation t"},
      {"table t is fine", "table t is fine"},
  });
}

TEST(CrashReportScrubbing, ColumnNamesAfterHasNoColumnNamed) {
  expect_scrubbed({
      {"has no column named secret_col", "has no column named […]"},
      // The scrubber before removes the table name; this one the column name.
      {"table t has no column named secret_col", "table […] has no column named […]"},
      {"has no column named", "has no column named"},
  });
}

TEST(CrashReportScrubbing, EmailAddresses) {
  expect_scrubbed({
      {"contact alice.smith+x@example.co.uk now", "contact [email] now"},
      {"a@b", "a@b"},
      {"root@localhost.localdomain", "[email]"},
  });
}

TEST(CrashReportScrubbing, Ipv4Addresses) {
  expect_scrubbed({
      {"connect 10.0.0.12 failed", "connect [ip] failed"},
      {"255.255.255.255:5432", "[ip]:5432"},
      {"version 1.2.3", "version 1.2.3"},
      {"1234.1.1.1", "1234.1.1.1"},
  });
}

TEST(CrashReportScrubbing, HomeFolderUserNames) {
  expect_scrubbed({
      {"/home/alice/.config/ondrel", "/home/[user]/.config/ondrel"},
      {R"(C:\Users\Bob\AppData)", R"(C:\Users\[user]\AppData)"},
      {"d://USERS//eve/x", "d://USERS//[user]/x"},
      {"/Users/carol/Library", "/Users/[user]/Library"},
      {"/home/", "/home/"},
  });
}

TEST(CrashReportScrubbing, EarlierScrubbersWinOverLaterOnes) {
  expect_scrubbed({
      // The address scrubber takes the whole URL, so the IP and e-mail scrubbers never see parts of it.
      {"postgres://u:p@10.0.0.1/db", "postgres://[redacted]"},
      {"https://u:p@x.org 'q@x.org'", "https://[redacted] '…'"},
      {"password: 'abc def'", "password: [redacted] def'"},
  });
}

TEST(CrashReportScrubbing, CutsTextLongerThan512Characters) {
  const std::string ellipsis = "…";
  EXPECT_EQ(scrub_crash_report_text(std::string(512, 'a')), std::string(512, 'a'));
  EXPECT_EQ(scrub_crash_report_text(std::string(513, 'a')), std::string(512, 'a') + ellipsis);

  std::string accented;
  for (int i = 0; i < 513; ++i) accented += "é";
  std::string cut;
  for (int i = 0; i < 512; ++i) cut += "é";
  EXPECT_EQ(scrub_crash_report_text(accented), cut + ellipsis);

  // Characters, not bytes: 512 two-byte characters are not cut.
  EXPECT_EQ(scrub_crash_report_text(cut), cut);

  // A malformed byte counts as one character of its own and is never split.
  const std::string malformed = std::string(511, 'a') + "\xff" + "b";
  EXPECT_EQ(scrub_crash_report_text(malformed), std::string(511, 'a') + "\xff" + ellipsis);

  // The cut applies to the scrubbed text: a long quoted value shrinks first.
  const std::string quoted = "v='" + std::string(600, 'x') + "'";
  EXPECT_EQ(scrub_crash_report_text(quoted), "v='…'");
}

TEST(CrashReportScrubbing, EmptyAndPlainTextStayAsTheyAre) {
  expect_scrubbed({
      {"", ""},
      {"thread 'main' panicked", "thread '…' panicked"},
      {"SIGSEGV in ondrel::store at frame 3", "SIGSEGV in ondrel::store at frame 3"},
  });
}

}  // namespace
}  // namespace ondrel::sql_secrets
