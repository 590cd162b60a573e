// The check that a parameterised SQL Server statement leaves the transaction count as it found it.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/sql_text/tsql_transaction_control.hpp"

namespace ondrel::sql_text {
namespace {

constexpr std::string_view kPreamble =
    "SQL Server runs a statement with query parameters through sp_executesql, which fails (error 266) when the "
    "statement ends with more or fewer open transactions than it started with, leaving its transaction open or a "
    "COMMIT already done. ";
constexpr std::string_view kAdvice =
    " Run the transaction statements on their own (select them, or end the batch with GO), or write BEGIN "
    "TRANSACTION … COMMIT in straight-line code, or inside BEGIN TRY with ROLLBACK first in BEGIN CATCH.";
constexpr const char* kNotEnded = "This statement begins a transaction it doesn't always commit or roll back.";
constexpr const char* kNotBegun = "This statement commits or rolls back a transaction it didn't begin.";
constexpr const char* kSomePaths =
    "A BEGIN TRANSACTION, COMMIT or ROLLBACK here runs only on some paths (IF, ELSE, WHILE, GOTO, RETURN, BREAK, "
    "CONTINUE or THROW), so Ondrel can't tell that the transaction always ends.";
constexpr const char* kNested =
    "Its transaction statements sit in nested TRY/CATCH blocks, or both inside and outside them, which Ondrel doesn't "
    "follow.";
constexpr const char* kCatchBegins = "Its BEGIN CATCH begins or commits a transaction.";
constexpr const char* kCatchFirst =
    "Its BEGIN CATCH doesn't start by rolling back the transaction its BEGIN TRY began (ROLLBACK, or IF @@TRANCOUNT > 0 "
    "ROLLBACK).";

std::optional<std::string> check(const char* sql, bool has_parameters = true) {
  const ParameterizedStatement statements[] = {{"SELECT @p", true}, {sql, has_parameters}};
  return check_parameterized_transaction_control(statements);
}

std::string finding(const char* text) { return std::string(kPreamble) + text + std::string(kAdvice); }

TEST(TsqlTransactionControl, FindsUnbalancedTransactionControl) {
  const struct {
    const char* sql;
    const char* finding;  // null: none
  } cases[] = {
      {"BEGIN TRANSACTION; UPDATE t SET a = @a WHERE id = @id; COMMIT TRANSACTION", nullptr},
      {"BEGIN TRANSACTION; UPDATE t SET a = @a WHERE id = @id", kNotEnded},
      {"COMMIT", kNotBegun},
      {"ROLLBACK TRAN", kNotBegun},
      {"BEGIN TRAN; BEGIN TRAN; COMMIT; ROLLBACK", nullptr},
      {"IF @a = 1 BEGIN BEGIN TRAN; UPDATE t SET a = 1; COMMIT END", kSomePaths},
      {"BEGIN TRAN; UPDATE t SET a = @a; IF @@TRANCOUNT > 0 ROLLBACK", kSomePaths},
      {"BEGIN TRY BEGIN TRAN; UPDATE t SET a = @a; COMMIT END TRY BEGIN CATCH IF @@TRANCOUNT > 0 ROLLBACK; THROW END CATCH",
       nullptr},
      {"BEGIN TRY BEGIN TRAN; UPDATE t SET a = @a; COMMIT END TRY BEGIN CATCH PRINT 'x'; ROLLBACK END CATCH", nullptr},
      {"BEGIN TRY BEGIN TRAN; UPDATE t SET a = @a; COMMIT END TRY BEGIN CATCH IF XACT_STATE() <> 0 ROLLBACK END CATCH",
       nullptr},
      {"BEGIN TRY BEGIN TRAN; UPDATE t SET a = @a; COMMIT END TRY BEGIN CATCH IF XACT_STATE() = -1 ROLLBACK END CATCH",
       kCatchFirst},
      {"BEGIN TRY BEGIN TRAN; UPDATE t SET a = @a; COMMIT END TRY BEGIN CATCH SELECT 1 END CATCH", kCatchFirst},
      {"BEGIN TRY SELECT @a END TRY BEGIN CATCH BEGIN TRAN; COMMIT END CATCH", kCatchBegins},
      {"BEGIN TRY BEGIN TRY BEGIN TRAN; COMMIT END TRY BEGIN CATCH ROLLBACK END CATCH END TRY BEGIN CATCH END CATCH",
       kNested},
      {"BEGIN TRAN; BEGIN TRY COMMIT END TRY BEGIN CATCH ROLLBACK END CATCH", kNested},
      {"BEGIN TRY BEGIN TRAN; IF @a = 1 COMMIT END TRY BEGIN CATCH ROLLBACK END CATCH", kSomePaths},
      {"BEGIN TRAN; SAVE TRANSACTION s; UPDATE t SET a = @a; ROLLBACK TRANSACTION s; COMMIT", nullptr},
      {"BEGIN TRAN @t; SAVE TRANSACTION s; ROLLBACK TRANSACTION s; COMMIT", kNotBegun},
      {"BEGIN TRAN s; SAVE TRAN s; ROLLBACK TRAN s", nullptr},
      {"SELECT 'COMMIT' -- COMMIT\n/* ROLLBACK /* nested */ COMMIT */", nullptr},
      {"SET IMPLICIT_TRANSACTIONS ON; SELECT @a", "It sets IMPLICIT_TRANSACTIONS, so its statements open transactions of their own."},
      {"WHILE @i < 3 SET @i += 1", nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> found = check(c.sql);
    if (c.finding == nullptr) {
      EXPECT_EQ(found, std::nullopt) << c.sql;
    } else {
      EXPECT_EQ(found, finding(c.finding)) << c.sql;
    }
  }
}

TEST(TsqlTransactionControl, ReadsOnlyStatementsWithParameters) {
  EXPECT_EQ(check("BEGIN TRANSACTION; UPDATE t SET a = 1", false), std::nullopt);
  const ParameterizedStatement statements[] = {{"COMMIT", true}, {"BEGIN TRAN", true}};
  EXPECT_EQ(check_parameterized_transaction_control(statements), finding(kNotBegun));
}

}  // namespace
}  // namespace ondrel::sql_text
