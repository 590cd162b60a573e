// SQL folders, files and documents through the commands, on real folders and a real store.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../support/store_command_fixture.hpp"

namespace ondrel::commands::testing {
namespace {

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SqlFileCommands : public StoreCommands {
 protected:
  void SetUp() override {
    start_and_publish();
    workspace_ = workspace_id();
    std::filesystem::create_directories(folder_.dir.path() / "queries" / "reports");
  }
  std::filesystem::path queries() const { return folder_.dir.path() / "queries"; }
  std::string attach() {
    auto root = call("attach_sql_root",
                     {{"request", {{"workspaceId", workspace_}, {"label", " Reports "}, {"path", queries().string()}}}});
    EXPECT_TRUE(root.resolved) << root.value.dump();
    return root.value.value("id", "");
  }
  Json file(const std::string& root, const std::string& path) { return {{"rootId", root}, {"relativePath", path}}; }
  std::string workspace_;
};

TEST_F(SqlFileCommands, AttachedFolderFilesAreCreatedSavedListedAndOpened) {
  const std::string root = attach();
  auto roots = call("list_sql_roots", {{"workspaceId", workspace_}});
  ASSERT_EQ(roots.value.size(), 1u);
  EXPECT_EQ(roots.value[0]["label"], "Reports");
  EXPECT_EQ(roots.value[0]["path"], std::filesystem::canonical(queries()).string());
  EXPECT_EQ(call("list_sql_roots", {{"workspaceId", "unknown"}}).value, Json::array());

  auto created = call("create_sql_file", {{"request", file(root, "reports/daily.sql")}});
  ASSERT_TRUE(created.resolved) << created.value.dump();
  EXPECT_EQ(created.value, (Json{{"rootId", root}, {"relativePath", "reports/daily.sql"}, {"content", ""}}));
  auto saved = call("save_sql_file", {{"request", {{"rootId", root}, {"relativePath", "reports/daily.sql"},
                                                   {"content", "select 1;\n"}}}});
  ASSERT_TRUE(saved.resolved) << saved.value.dump();
  EXPECT_EQ(saved.value, nullptr);
  EXPECT_EQ(file_text(queries() / "reports" / "daily.sql"), "select 1;\n");

  // The request may also be an array of the values in order.
  ASSERT_TRUE(call("create_sql_file", {{"request", Json::array({root, "a.sql"})}}).resolved);
  EXPECT_EQ(call("list_sql_files", {{"rootId", root}}).value,
            (Json::array({{{"rootId", root}, {"relativePath", "a.sql"}},
                          {{"rootId", root}, {"relativePath", "reports/daily.sql"}}})));
  EXPECT_EQ(call("open_sql_file", {{"request", file(root, "reports/daily.sql")}}).value["content"], "select 1;\n");
}

TEST_F(SqlFileCommands, PathsThatLeaveTheFolderAndUnknownRootsAreRefused) {
  const std::string root = attach();
  std::ofstream(folder_.dir.path() / "outside.sql") << "secret";
  const Json invalid = error_json(ErrorCode::workspace_state_invalid);
  for (const char* path : {"../outside.sql", "/etc/passwd", "reports/../../outside.sql", "notes.txt"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(call("open_sql_file", {{"request", file(root, path)}}).value, invalid);
    EXPECT_EQ(call("create_sql_file", {{"request", file(root, path)}}).value, invalid);
  }
  EXPECT_EQ(file_text(folder_.dir.path() / "outside.sql"), "secret");
  EXPECT_EQ(call("list_sql_files", {{"rootId", "no-such-root"}}).value, invalid);
  EXPECT_EQ(call("attach_sql_root",
                 {{"request", {{"workspaceId", workspace_}, {"label", "x"}, {"path", (queries() / "none").string()}}}})
                .value,
            invalid);
}

TEST_F(SqlFileCommands, MalformedRequestsAreRefusedWithTheRecordName) {
  auto answer = call("open_sql_file", {{"request", "a.sql"}});
  EXPECT_EQ(answer.value,
            "invalid args `request` for command `open_sql_file`: invalid type: string \"a.sql\", expected struct "
            "OpenSqlFileRequest");
  answer = call("create_sql_file", {{"request", {{"rootId", "r"}}}});
  EXPECT_EQ(answer.value, "invalid args `request` for command `create_sql_file`: missing field `relativePath`");
  answer = call("save_sql_document", {{"request", {{"documentId", "d"}, {"revision", -1}, {"content", ""}}}});
  EXPECT_FALSE(answer.resolved);
  EXPECT_TRUE(answer.value.is_string());
}

TEST_F(SqlFileCommands, TheDraftIsSavedOnlyOverTheRevisionThePageLoaded) {
  auto draft = call("load_workspace_sql_draft", {{"workspaceId", workspace_}});
  ASSERT_TRUE(draft.resolved) << draft.value.dump();
  EXPECT_EQ(draft.value["revision"], 1);
  EXPECT_EQ(draft.value["content"], "");
  const std::string id = draft.value["id"];

  auto saved = call("save_sql_document", {{"request", {{"documentId", id}, {"revision", 1}, {"content", "select 2;"},
                                                       {"snapshotReason", " before run "}}}});
  ASSERT_TRUE(saved.resolved) << saved.value.dump();
  EXPECT_EQ(saved.value["revision"], 2);
  EXPECT_EQ(saved.value["content"], "select 2;");
  EXPECT_EQ(text("SELECT reason || '|' || revision FROM sql_document_snapshots"), "before run|2");

  auto stale = call("save_sql_document", {{"request", {{"documentId", id}, {"revision", 1}, {"content", "lost"}}}});
  EXPECT_EQ(stale.value, error_json(ErrorCode::workspace_state_invalid));
  EXPECT_EQ(call("load_workspace_sql_draft", {{"workspaceId", workspace_}}).value, saved.value);
}

}  // namespace
}  // namespace ondrel::commands::testing
