#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "contracts/error.hpp"

namespace ondrel {
namespace {

std::string repeat(std::string_view unit, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out.append(unit);
  return out;
}

TEST(ErrorCode, HasTheFixedCountOrderAndNames) {
  EXPECT_EQ(kErrorCodeCount, 112u);
  EXPECT_EQ(sizeof(ErrorCode), 1u);
  EXPECT_EQ(static_cast<int>(ErrorCode::ai_disabled), 0);
  EXPECT_EQ(static_cast<int>(ErrorCode::connection_session_not_found), 11);
  EXPECT_EQ(static_cast<int>(ErrorCode::cloud_sign_in_required), 111);
  const struct {
    ErrorCode code;
    std::string_view name;
  } cases[] = {
      {ErrorCode::ai_disabled, "ai_disabled"},
      {ErrorCode::connection_ssh_host_key_changed, "connection_ssh_host_key_changed"},
      {ErrorCode::invalid_application_metadata, "invalid_application_metadata"},
      {ErrorCode::sql_unsupported_engine, "sql_unsupported_engine"},
      {ErrorCode::agent_proposal_not_found, "agent_proposal_not_found"},
      {ErrorCode::cloud_sign_in_required, "cloud_sign_in_required"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_code_name(c.code), c.name);
}

// A literal always becomes a constant message; runtime text must come as an owned std::string.
static_assert(std::is_constructible_v<AppError, ErrorCode, const char (&)[3]>);
static_assert(std::is_constructible_v<AppError, ErrorCode, std::string>);
static_assert(std::is_constructible_v<AppError, ErrorCode, const std::string&>);
static_assert(!std::is_constructible_v<AppError, ErrorCode, const char*>);
static_assert(!std::is_constructible_v<AppError, ErrorCode, std::string_view>);

TEST(AppError, CommonErrorsKeepTheirConstantMessageUntilChanged) {
  const AppError literal(ErrorCode::sql_unsupported_engine, "This database engine doesn't support this.");
  EXPECT_TRUE(literal.has_constant_message());
  const AppError typical = AppError::of(ErrorCode::profile_not_found);
  EXPECT_TRUE(typical.has_constant_message());
  EXPECT_EQ(typical.message(), "This saved connection is no longer available.");
  EXPECT_EQ(typical.message().data(), typical_message(ErrorCode::profile_not_found).data());
  EXPECT_FALSE(AppError(ErrorCode::sql_statement_invalid, std::string("near \"x\"")).has_constant_message());
  const std::string formatted = "Table " + std::string("t") + " is gone.";
  const AppError copied(ErrorCode::table_not_found, formatted);
  EXPECT_FALSE(copied.has_constant_message());
  EXPECT_EQ(copied.message(), formatted);
  EXPECT_FALSE(AppError::with_detail(typical, "gone").has_constant_message());
  EXPECT_TRUE(AppError::with_detail(typical, " \t ").has_constant_message());
}

TEST(AppError, JsonFormHasCodeThenMessageByName) {
  const AppError error(ErrorCode::connection_timeout, "The connection attempt timed out.");
  EXPECT_EQ(error.to_json_text(),
            R"({"code":"connection_timeout","message":"The connection attempt timed out."})");
  const Json value = error.to_json();
  ASSERT_EQ(value.size(), 2u);
  EXPECT_EQ(value.begin().key(), "code");
  EXPECT_EQ(value["code"], "connection_timeout");
  const AppError quoted(ErrorCode::sql_statement_invalid, std::string("bad \"x\"\n\xff"));
  EXPECT_EQ(quoted.to_json_text(),
            "{\"code\":\"sql_statement_invalid\",\"message\":\"bad \\\"x\\\"\\n\xEF\xBF\xBD\"}");
}

TEST(AppError, WithDetailPreparesTheDetail) {
  const std::string long_ascii = repeat("x", 299) + " " + repeat("y", 200);
  const std::string cyrillic = repeat("\xD0\xB6", 500);            // U+0436, two bytes each
  const std::string emoji = repeat("\xF0\x9F\x98\x80", 301);        // U+1F600, four bytes each
  const std::string mixed = repeat("a", 299) + "\xE2\x82\xAC" + "tail";  // U+20AC is the 300th
  const struct {
    std::string base;
    std::string detail;
    std::string expected;
  } cases[] = {
      {"The server rejected the connection.", "  password authentication failed\n",
       "The server rejected the connection. Password authentication failed."},
      {"Base.", " \t\r\n\xC2\xA0\xE3\x80\x80\xE2\x80\xA8", "Base."},
      {"Base.", "", "Base."},
      {"Base.", "already done.", "Base. Already done."},
      {"Base.", "really?", "Base. Really?."},
      {"Base.", "note:", "Base. Note:."},
      {"Base.", "42 rows", "Base. 42 rows."},
      {"Base.", "\"quoted\"", "Base. \"quoted\"."},
      {"Base.", "\xC3\xA9t\xC3\xA9", "Base. \xC3\xA9t\xC3\xA9."},  // é stays lower case
      {"Base.", "error", "Base. Error."},
      {"", "detail", " Detail."},
      {"Base.", "\xE2\x80\x83inner\xE3\x80\x80", "Base. Inner."},  // em space, ideographic space
      {"Base.", long_ascii, "Base. X" + repeat("x", 298) + " ."},
      {"Base.", cyrillic, "Base. " + repeat("\xD0\xB6", 300) + "."},
      {"Base.", emoji, "Base. " + repeat("\xF0\x9F\x98\x80", 300) + "."},
      {"Base.", mixed, "Base. A" + repeat("a", 298) + "\xE2\x82\xAC."},
      {"Base.", "bad \xFF byte", "Base. Bad \xEF\xBF\xBD byte."},
  };
  for (const auto& c : cases) {
    const AppError error = AppError::with_detail(AppError(ErrorCode::connection_server_rejected, c.base), c.detail);
    EXPECT_EQ(error.message(), c.expected) << c.detail;
    EXPECT_EQ(error.code(), ErrorCode::connection_server_rejected);
  }
}

TEST(AppError, WithDetailAppendsEachDetailInOrder) {
  AppError error = AppError::of(ErrorCode::sql_execution_failed);
  error = AppError::with_detail(std::move(error), "first");
  error = AppError::with_detail(std::move(error), "second!");
  EXPECT_EQ(error.message(), "The database could not execute this SQL statement. First. Second!.");
}

TEST(AppError, ForEngineRewordsNeutralTexts) {
  const struct {
    ErrorCode code;
    std::string message;
    std::string engine;
    std::string expected;
  } cases[] = {
      {ErrorCode::connection_authentication_failed, "The server rejected the username or password.", "postgresql",
       "PostgreSQL rejected the username or password."},
      {ErrorCode::connection_authentication_failed, "The server rejected the username or password.", "sqlserver",
       "SQL Server rejected the username or password."},
      {ErrorCode::connection_database_not_found, "The selected database does not exist.", "mysql",
       "The selected MySQL database does not exist."},
      {ErrorCode::connection_host_not_allowed, std::string(typical_message(ErrorCode::connection_host_not_allowed)),
       "postgresql",
       "PostgreSQL's access rules (pg_hba.conf) do not allow this user to connect to this database from this host. "
       "This is not a password problem."},
      {ErrorCode::connection_host_not_allowed, std::string(typical_message(ErrorCode::connection_host_not_allowed)),
       "mariadb",
       "MariaDB's access rules do not allow this user to connect from this host. This is not a password problem."},
      {ErrorCode::connection_unavailable, "Ondrel could not connect to the server.", "sqlite",
       "Ondrel could not connect to the SQLite server."},
      {ErrorCode::connection_invalid_input, "The connection settings are invalid.", "duckdb",
       "The DuckDB connection settings are invalid."},
      {ErrorCode::connection_name_resolution_failed, "Ondrel could not resolve the server's hostname.", "mysql",
       "Ondrel could not resolve the MySQL server's hostname."},
      {ErrorCode::connection_refused, "No database server accepted the connection at this host and port.", "mariadb",
       "No MariaDB server accepted the connection at this host and port."},
      {ErrorCode::connection_server_rejected, "The server rejected the connection. Extra.", "postgresql",
       "PostgreSQL rejected the connection. Extra."},
      {ErrorCode::connection_timeout, "The connection attempt timed out. Tried 10.0.0.1.", "sqlserver",
       "The SQL Server connection attempt timed out. Tried 10.0.0.1."},
      {ErrorCode::connection_authorization_failed,
       "The server does not allow this user to connect to the selected database.", "mysql",
       "MySQL does not allow this user to connect to the selected database."},
      {ErrorCode::sql_execution_failed, "The database could not execute this SQL statement.", "postgresql",
       "PostgreSQL could not execute this SQL statement."},
      // left alone
      {ErrorCode::connection_timeout, "Timed out after 30 seconds.", "postgresql", "Timed out after 30 seconds."},
      {ErrorCode::connection_authentication_failed, "The server rejected the", "postgresql", "The server rejected the"},
      {ErrorCode::connection_authentication_failed, "The server rejected the username or password.", "PostgreSQL",
       "The server rejected the username or password."},
      {ErrorCode::connection_authentication_failed, "The server rejected the username or password.", "postgres",
       "The server rejected the username or password."},
      {ErrorCode::connection_session_not_found, "This database session is no longer available.", "mysql",
       "This database session is no longer available."},
      {ErrorCode::connection_timeout, "The connection settings are invalid.", "mysql",
       "The connection settings are invalid."},
      {ErrorCode::cloud_sign_in_failed, "The sign-in took longer than 30 seconds.", "postgresql",
       "The sign-in took longer than 30 seconds."},
      {ErrorCode::connection_refused, "Note: No database server accepted the connection at this host and port.",
       "mysql", "Note: No database server accepted the connection at this host and port."},
  };
  for (const auto& c : cases) {
    const AppError error = AppError::for_engine(AppError(c.code, c.message), c.engine);
    EXPECT_EQ(error.message(), c.expected) << c.engine << ": " << c.message;
    EXPECT_EQ(error.code(), c.code);
  }
}

TEST(AppError, ForEngineKeepsAppendedDetailAndAppliesOnce) {
  AppError error = AppError::with_detail(AppError::of(ErrorCode::connection_authentication_failed),
                                         "password authentication failed for user \"app\"");
  error = AppError::for_engine(std::move(error), "postgresql");
  const std::string once(error.message());
  EXPECT_EQ(once, "PostgreSQL rejected the username or password. Password authentication failed for user \"app\".");
  EXPECT_EQ(AppError::for_engine(error, "mysql").message(), once);
  EXPECT_TRUE(AppError::for_engine(AppError::of(ErrorCode::connection_timeout), "nope").has_constant_message());
}

}  // namespace
}  // namespace ondrel
