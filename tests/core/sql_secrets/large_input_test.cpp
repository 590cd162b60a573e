// Texts too large for the pattern engine's first attempt are still redacted, and where the engine
// gives up entirely the secret is taken away rather than left in place.

#include <gtest/gtest.h>

#include <string>

#include "core/sql_secrets/crash_report_scrubbing.hpp"
#include "core/sql_secrets/sql_redaction.hpp"

namespace ondrel::sql_secrets {
namespace {

TEST(LargeSecretText, CrashReportQuotedValuesOfAnySize) {
  const std::string secret = "hunter2-secret";
  // Some hundred kilobytes: scrubbed exactly as a short text would be.
  const std::string medium = "v='" + secret + std::string(200'000, 'x') + "' password=abc";
  EXPECT_EQ(scrub_crash_report_text(medium), "v='…' password=[redacted]");
  // Far beyond what the engine takes: nothing of the value survives.
  for (const std::string& huge : {"'" + secret + std::string(4'000'000, 'x') + "'",
                                  "\"" + secret + std::string(4'000'000, 'y') + "\""}) {
    const std::string scrubbed = scrub_crash_report_text(huge);
    EXPECT_EQ(scrubbed.find(secret), std::string::npos) << scrubbed.substr(0, 80);
    EXPECT_LE(scrubbed.size(), 512u + 3u);
  }
}

TEST(LargeSecretText, ConninfoPasswordWithAVeryLongQuotedValue) {
  const std::string medium = "SELECT 'password=''s3cr3t" + std::string(300'000, 'z') + "'''";
  const RedactedSql redacted = redact_sql_secrets(medium, SqlDialect::Postgres);
  EXPECT_EQ(redacted.text(), "SELECT 'password=<redacted>'");

  const std::string huge = "SELECT 'password=''s3cr3t" + std::string(4'000'000, 'z') + "'''";
  const RedactedSql gone = redact_sql_secrets(huge, SqlDialect::Postgres);
  EXPECT_TRUE(gone.changed());
  EXPECT_EQ(gone.text().find("s3cr3t"), std::string_view::npos);
}

}  // namespace
}  // namespace ondrel::sql_secrets
