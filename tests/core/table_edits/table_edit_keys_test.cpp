// Key checks and error texts of grid edits: SQL Server row predicates, how a row's key is named
// in a message, and MySQL refusals.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/table_edits/mysql_table_edit_error.hpp"
#include "core/table_edits/row_key_texts.hpp"
#include "core/table_edits/sqlserver_key_predicates.hpp"

namespace ondrel::table_edits {
namespace {

const std::vector<SqlServerTableColumn> kColumns = {
    {"id", "int"}, {"Notes", "NText"}, {"doc", "xml"}, {"body", "text"}, {"price", "MONEY"},
    {"fee", "smallmoney"}, {"we]ird", "nvarchar"}, {"name", "nvarchar"},
};

TEST(SqlServerKeyPredicates, OnePredicatePerKeyColumnWithValuesAsParameters) {
  struct Case {
    const char* name;
    std::vector<SqlServerKeyValue> key;
    std::vector<std::string> predicates;
    std::vector<std::string> parameters;
  };
  const std::vector<Case> cases = {
      {"plain column", {{"id", "7"}}, {"[id] = @P1"}, {"7"}},
      {"NULL takes no parameter", {{"id", std::nullopt}, {"name", "x"}}, {"[id] IS NULL", "[name] = @P1"}, {"x"}},
      {"ntext, xml and text compared as NVARCHAR(MAX)",
       {{"Notes", "a"}, {"doc", "<r/>"}, {"body", "b"}},
       {"CONVERT(NVARCHAR(MAX), [Notes]) = @P1", "CONVERT(NVARCHAR(MAX), [doc]) = @P2",
        "CONVERT(NVARCHAR(MAX), [body]) = @P3"},
       {"a", "<r/>", "b"}},
      {"money types compared in style 2",
       {{"price", "12.5000"}, {"fee", "1.0000"}},
       {"CONVERT(NVARCHAR(40), [price], 2) = @P1", "CONVERT(NVARCHAR(40), [fee], 2) = @P2"},
       {"12.5000", "1.0000"}},
      {"bracket in a name is doubled", {{"we]ird", "v"}}, {"[we]]ird] = @P1"}, {"v"}},
      {"no key columns", {}, {}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> parameters;
    const auto predicates = sqlserver_key_predicates(c.key, kColumns, parameters);
    ASSERT_TRUE(predicates) << c.name;
    EXPECT_EQ(*predicates, c.predicates) << c.name;
    EXPECT_EQ(parameters, c.parameters) << c.name;
  }
}

TEST(SqlServerKeyPredicates, ParametersContinueAfterTheStatementsOwn) {
  std::vector<std::string> parameters = {"new value"};
  const auto predicates = sqlserver_key_predicates({{"id", "7"}}, kColumns, parameters);
  ASSERT_TRUE(predicates);
  EXPECT_EQ(*predicates, std::vector<std::string>{"[id] = @P2"});
  EXPECT_EQ(parameters, (std::vector<std::string>{"new value", "7"}));
}

TEST(SqlServerKeyPredicates, UncheckedKeyColumnsRefuseTheWholeEdit) {
  const AppError invalid(ErrorCode::table_edit_invalid_value, "One or more table edits are invalid.");
  struct Case {
    const char* name;
    std::vector<SqlServerKeyValue> key;
    std::vector<SqlServerTableColumn> columns;
  };
  const std::vector<Case> cases = {
      {"leading blank", {{" id", "1"}}, kColumns},
      {"trailing blank", {{"id ", "1"}}, kColumns},
      {"only blanks", {{"   ", "1"}}, kColumns},
      {"empty name", {{"", "1"}}, kColumns},
      {"NUL inside", {{std::string("id\0x", 4), "1"}}, {{std::string("id\0x", 4), "int"}}},
      {"other case", {{"ID", "1"}}, kColumns},
      {"not a column", {{"missing", "1"}}, kColumns},
      {"table without columns", {{"id", "1"}}, {}},
      {"second column fails after the first", {{"id", "1"}, {"nope", "2"}}, kColumns},
  };
  for (const auto& c : cases) {
    std::vector<std::string> parameters;
    const auto predicates = sqlserver_key_predicates(c.key, c.columns, parameters);
    ASSERT_FALSE(predicates) << c.name;
    EXPECT_EQ(predicates.error(), invalid) << c.name;
  }
}

TEST(RowKeyPairTexts, LongValuesAreCutToFortyCharacters) {
  const std::string forty_multibyte = [] {
    std::string s;
    for (int i = 0; i < 40; ++i) s += "é";
    return s;
  }();
  struct Case {
    const char* name;
    std::string value;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"short", "42", "42"},
      {"40 characters", std::string(40, 'a'), std::string(40, 'a')},
      {"41 characters", std::string(41, 'a'), std::string(39, 'a') + "…"},
      {"40 two-byte characters", forty_multibyte, forty_multibyte},
      {"41 two-byte characters", forty_multibyte + "é", forty_multibyte.substr(0, 78) + "…"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(row_key_pair_texts({"id"}, {c.value}), std::vector<std::string>{"id = " + c.shown}) << c.name;
  }
  EXPECT_EQ(row_key_pair_texts({"tenant", "id"}, {"acme", "7"}), (std::vector<std::string>{"tenant = acme", "id = 7"}));
}

mywire::Error server_error(std::string message) {
  return mywire::Error{mywire::ErrorKind::server, "server error", mywire::ServerError{1062, "23000", std::move(message)}, {}};
}

TEST(MysqlTableEditError, ServerMessageIsAddedAsDetail) {
  struct Case {
    const char* name;
    mywire::Error error;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"lower-case message without a full stop", server_error("duplicate entry '7' for key 'PRIMARY'"),
       "The database rejected one or more table edits. Duplicate entry '7' for key 'PRIMARY'."},
      {"message with a full stop", server_error("Column 'x' cannot be null."),
       "The database rejected one or more table edits. Column 'x' cannot be null."},
      {"blank server message", server_error("  "), "The database rejected one or more table edits."},
      {"input/output failure", mywire::Error{mywire::ErrorKind::io, "connection reset by peer", std::nullopt, {}},
       "The database rejected one or more table edits."},
      {"protocol failure", mywire::Error{mywire::ErrorKind::protocol, "packet out of order", std::nullopt, {}},
       "The database rejected one or more table edits."},
  };
  for (const auto& c : cases) {
    const AppError error = mysql_table_edit_error(c.error);
    EXPECT_EQ(error.code(), ErrorCode::table_edit_constraint_failed) << c.name;
    EXPECT_EQ(error.message(), c.message) << c.name;
  }
}

}  // namespace
}  // namespace ondrel::table_edits
