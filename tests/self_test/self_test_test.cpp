// The build self-test: the success line byte for byte, and each check's failure texts.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <string>

#include "self_test/checks.hpp"
#include "self_test/self_test.hpp"
#include "self_test/sqlite_probe.hpp"
#include "support/ondrel_binary.hpp"

namespace ondrel::self_test {
namespace {

// Captures what run_checks writes to a stream.
class Capture {
 public:
  Capture() : file_(std::tmpfile()) {}
  ~Capture() { std::fclose(file_); }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  std::FILE* file() { return file_; }
  std::string text() {
    std::fflush(file_);
    std::rewind(file_);
    std::string content;
    char buffer[512];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, file_)) content.append(buffer, n);
    return content;
  }

 private:
  std::FILE* file_;
};

TEST(SelfTest, EveryCheckPassesAndOnlyTheSuccessLineIsPrinted) {
  Capture out;
  Capture err;
  EXPECT_EQ(run_checks(self_test_checks(), out.file(), err.file()), 0);
  EXPECT_EQ(out.text(), "ondrel self-test ok 1.0.0 x86_64\n");
  EXPECT_EQ(err.text(), "");
}

TEST(SelfTest, ExecutablePrintsExactlyTheSuccessLine) {
  const auto result = testing::run_ondrel({"--self-test"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "ondrel self-test ok 1.0.0 x86_64\n");
  EXPECT_EQ(result.err, "");
}

TEST(SelfTest, ChecksRunInTheFixedOrderWithTheirLabels) {
  const auto checks = self_test_checks();
  ASSERT_EQ(checks.size(), 4u);
  EXPECT_EQ(checks[0].label, "sqlcipher");
  EXPECT_EQ(checks[1].label, "pg_query");
  EXPECT_EQ(checks[2].label, "openssl");
  EXPECT_EQ(checks[3].label, "system-tls");
}

int later_check_runs = 0;
CheckOutcome failing_check() { return Unexpected(std::string("not SQLCipher: Query returned no rows")); }
CheckOutcome counting_check() {
  ++later_check_runs;
  return {};
}

TEST(SelfTest, FirstFailureIsReportedOnTheErrorStreamAndStopsTheRun) {
  const std::array<SelfTestCheck, 2> checks{{{"sqlcipher", failing_check}, {"pg_query", counting_check}}};
  later_check_runs = 0;
  Capture out;
  Capture err;
  EXPECT_EQ(run_checks(checks, out.file(), err.file()), 1);
  EXPECT_EQ(out.text(), "");
  EXPECT_EQ(err.text(), "ondrel self-test failed at sqlcipher: not SQLCipher: Query returned no rows\n");
  EXPECT_EQ(later_check_runs, 0);
}

TEST(SelfTestSqlcipher, CipherVersionDecisions) {
  EXPECT_TRUE(verify_cipher_version(std::string("4.14.0 community")));
  // Plain SQLite does not know the pragma and answers no row.
  const auto plain = verify_cipher_version(Unexpected(SqliteError{SQLITE_DONE, "Query returned no rows"}));
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error(), "not SQLCipher: Query returned no rows");
  for (const char* blank : {"", " ", " \t\n "}) {
    const auto empty = verify_cipher_version(std::string(blank));
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error(), "PRAGMA cipher_version is empty");
  }
}

TEST(SelfTestSqlcipher, ProbeValueMustBeExactlyOk) {
  EXPECT_TRUE(verify_probe_value("ok"));
  const struct {
    const char* value;
    const char* error;
  } cases[] = {
      {"OK", "read back \"OK\""},
      {"ok ", "read back \"ok \""},
      {"", "read back \"\""},
      {"say \"hi\"\\", "read back \"say \\\"hi\\\"\\\\\""},
      {"a\nb\tc\x01", "read back \"a\\nb\\tc\\u{1}\""},
  };
  for (const auto& c : cases) {
    const auto outcome = verify_probe_value(c.value);
    ASSERT_FALSE(outcome) << c.value;
    EXPECT_EQ(outcome.error(), c.error);
  }
}

TEST(SelfTestSqlcipher, QuerySingleTextRefusesParametersAndEmptyResults) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  const auto one = query_single_text(db, "SELECT 'x' || 'y'");
  ASSERT_TRUE(one);
  EXPECT_EQ(*one, "xy");

  const auto with_parameter = query_single_text(db, "SELECT ?1");
  ASSERT_FALSE(with_parameter);
  EXPECT_EQ(sqlite_error_text(with_parameter.error()), "Wrong number of parameters passed to query. Got 0, needed 1");

  const auto no_rows = query_single_text(db, "SELECT 1 WHERE 0");
  ASSERT_FALSE(no_rows);
  EXPECT_EQ(sqlite_error_text(no_rows.error()), "Query returned no rows");

  const auto bad_sql = query_single_text(db, "SELEC 1");
  ASSERT_FALSE(bad_sql);
  EXPECT_EQ(sqlite_error_text(bad_sql.error()), "near \"SELEC\": syntax error");
  sqlite3_close(db);
}

TEST(SelfTestSqlcipher, KeyedDatabaseIsUnreadableWithoutTheKey) {
  // Proves the linked engine really encrypts: a file written with a key reads back only with it.
  char path[] = "/tmp/ondrel-self-test-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path, &db), SQLITE_OK);
  ASSERT_TRUE(execute_batch(db, "PRAGMA key = 'right'; CREATE TABLE t(v TEXT); INSERT INTO t VALUES ('secret');"));
  sqlite3_close(db);

  ASSERT_EQ(sqlite3_open(path, &db), SQLITE_OK);
  ASSERT_TRUE(execute_batch(db, "PRAGMA key = 'wrong';"));
  const auto wrong = query_single_text(db, "SELECT v FROM t");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().code & 0xFF, SQLITE_NOTADB);
  sqlite3_close(db);

  ASSERT_EQ(sqlite3_open(path, &db), SQLITE_OK);
  ASSERT_TRUE(execute_batch(db, "PRAGMA key = 'right';"));
  const auto right = query_single_text(db, "SELECT v FROM t");
  ASSERT_TRUE(right) << sqlite_error_text(right.error());
  EXPECT_EQ(*right, "secret");
  sqlite3_close(db);
  std::remove(path);
}

TEST(SelfTestPgQuery, StatementCountAndParseErrors) {
  EXPECT_TRUE(check_parses_to_one_statement("SELECT id FROM orders WHERE status = $1"));
  const auto two = check_parses_to_one_statement("SELECT 1; SELECT 2");
  ASSERT_FALSE(two);
  EXPECT_EQ(two.error(), "parsed 2 statements, expected 1");
  const auto none = check_parses_to_one_statement("");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "parsed 0 statements, expected 1");
  const auto broken = check_parses_to_one_statement("SELEC id FROM orders");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), "syntax error at or near \"SELEC\"");
}

TEST(SelfTestTls, SecureRandomDecisions) {
  std::array<unsigned char, 32> zeroes{};
  std::array<unsigned char, 32> mixed{};
  mixed[31] = 1;
  const auto failed = verify_random_bytes(false, mixed);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "secure random failed");
  const auto zero = verify_random_bytes(true, zeroes);
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error(), "secure random returned zeroes");
  EXPECT_TRUE(verify_random_bytes(true, mixed));
}

TEST(SelfTestTls, SystemConnectorFailsWithTheProviderTextWhenTheTrustStoreIsUnreadable) {
  EXPECT_TRUE(check_system_tls());
  const auto missing = check_system_tls_with({.trust_store_file = "/nonexistent/ondrel/roots.pem"});
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("No such file"), std::string::npos) << missing.error();
}

}  // namespace
}  // namespace ondrel::self_test
