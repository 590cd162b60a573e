// The request records of the SQL document and file commands, decoded as the page sends them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/store/sql_file_commands.hpp"

namespace ondrel::commands {
namespace {

template <class Argument>
std::string decode_error(const char* json_text) {
  auto read = Argument::from_json(json::parse(json_text).value());
  return read ? std::string("decoded") : read.error().message;
}

TEST(SqlFileRequests, SaveDocument) {
  auto read = SaveSqlDocumentArgument::from_json(
      json::parse(R"({"documentId":"d","revision":3,"content":""})").value());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->request.revision, 3u);
  EXPECT_EQ(read->request.content, "");
  EXPECT_FALSE(read->request.snapshot_reason);

  struct Case {
    const char* json;
    const char* outcome;
  };
  const std::vector<Case> cases = {
      {R"({"documentId":"d","revision":4294967295,"content":"x","snapshotReason":null})", "decoded"},
      {R"({"documentId":"d","revision":-1,"content":""})", "invalid value: integer `-1`, expected u32"},
      {R"({"documentId":"d","revision":4294967296,"content":""})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"documentId":"d","revision":1.5,"content":""})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"documentId":"d","revision":2.0,"content":""})", "invalid type: floating point `2.0`, expected u32"},
      {R"({"documentId":"d","revision":"3","content":""})", "invalid type: string \"3\", expected u32"},
      {R"({"revision":3,"content":""})", "missing field `documentId`"},
      {R"({"documentId":"d","content":""})", "missing field `revision`"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_error<SaveSqlDocumentArgument>(c.json), c.outcome) << c.json;
}

TEST(SqlFileRequests, OpenAndSaveFile) {
  auto open = OpenSqlFileArgument::from_json(
      json::parse(R"({"rootId":"r","relativePath":"a/b.sql","unknown":[1,2]})").value());
  ASSERT_TRUE(open);
  EXPECT_EQ(open->request.relative_path, "a/b.sql");
  EXPECT_EQ(decode_error<OpenSqlFileArgument>(R"({"rootId":"r"})"), "missing field `relativePath`");
  EXPECT_EQ(decode_error<SaveSqlFileArgument>(R"({"rootId":"r","relativePath":"x.sql"})"), "missing field `content`");
  EXPECT_EQ(decode_error<SaveSqlFileArgument>(R"({"rootId":"r","relativePath":"x.sql","content":null})"),
            "invalid type: null, expected a string");
}

TEST(SqlFileRequests, ExportFile) {
  auto plain = ExportSqlFileArgument::from_json(json::parse(R"({"fileName":"q.sql","content":"select 1"})").value());
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->request.overwrite);
  EXPECT_FALSE(plain->request.directory);
  auto full = ExportSqlFileArgument::from_json(
      json::parse(R"({"directory":"/tmp/x","fileName":"q.sql","content":"","overwrite":true})").value());
  ASSERT_TRUE(full);
  EXPECT_TRUE(full->request.overwrite);
  EXPECT_EQ(full->request.directory, std::optional<std::string>("/tmp/x"));
  EXPECT_EQ(decode_error<ExportSqlFileArgument>(R"({"fileName":"q.sql","content":"","overwrite":null})"),
            "invalid type: null, expected a boolean");
  EXPECT_EQ(decode_error<ExportSqlFileArgument>(R"({"fileName":"q.sql","content":"","overwrite":"yes"})"),
            "invalid type: string \"yes\", expected a boolean");
  EXPECT_EQ(decode_error<ExportSqlFileArgument>(R"({"content":""})"), "missing field `fileName`");
}

TEST(SqlFileRequests, FileAction) {
  auto only_name = SqlFileActionArgument::from_json(json::parse(R"({"fileName":"q.sql"})").value());
  ASSERT_TRUE(only_name);
  EXPECT_FALSE(only_name->request.directory);
  EXPECT_FALSE(only_name->request.to_file_name);
  auto rename = SqlFileActionArgument::from_json(
      json::parse(R"({"directory":null,"fileName":"q.sql","toFileName":"r.sql"})").value());
  ASSERT_TRUE(rename);
  EXPECT_EQ(rename->request.to_file_name, std::optional<std::string>("r.sql"));
  EXPECT_EQ(decode_error<SqlFileActionArgument>(R"({"toFileName":"r.sql"})"), "missing field `fileName`");
}

}  // namespace
}  // namespace ondrel::commands
