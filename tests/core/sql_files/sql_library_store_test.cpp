// SQL folders and SQL documents on a real store and real folders.

#include <gtest/gtest.h>

#include <filesystem>

#include "../store/store_test_support.hpp"
#include "core/sql_files/sql_library_store.hpp"
#include "sql_files_test_support.hpp"

namespace ondrel::sql_files {
namespace {
namespace fs = std::filesystem;

using store::testing::OpenStore;

bool refused_as_invalid(const auto& result) {
  return !result && result.error().code() == ErrorCode::workspace_state_invalid;
}

TEST(SqlRoots, AttachListAndUseAFolder) {
  OpenStore open;
  testing::ScratchDir dir;
  fs::create_directories(dir.path() / "Queries");
  testing::write_text(dir.path() / "Queries" / "report.sql", "select 1;");
  testing::write_text(dir.path() / "file.txt", "");

  auto root = attach_sql_root(*open.store, {open.workspace, "  Team  ", (dir.path() / "Queries").string() + " "});
  ASSERT_TRUE(root) << root.error().message();
  EXPECT_EQ(root->label, "Team");
  EXPECT_EQ(root->path, fs::canonical(dir.path() / "Queries").string());
  ASSERT_TRUE(attach_sql_root(*open.store, {open.workspace, "alpha", dir.path().string()}));

  auto roots = list_sql_roots(*open.store, open.workspace);
  ASSERT_TRUE(roots);
  ASSERT_EQ(roots->size(), 2u);
  EXPECT_EQ((*roots)[0].label, "alpha");
  EXPECT_EQ((*roots)[1].to_json(), root->to_json());
  EXPECT_TRUE(list_sql_roots(*open.store, "unknown")->empty());

  // Refusals: a file, a blank label, the same folder again (any case of label), an unknown workspace.
  EXPECT_TRUE(refused_as_invalid(attach_sql_root(*open.store, {open.workspace, "f", (dir.path() / "file.txt").string()})));
  EXPECT_TRUE(refused_as_invalid(attach_sql_root(*open.store, {open.workspace, "  ", (dir.path() / "Queries").string()})));
  EXPECT_TRUE(refused_as_invalid(attach_sql_root(*open.store, {open.workspace, "other", (dir.path() / "Queries").string()})));
  EXPECT_TRUE(refused_as_invalid(attach_sql_root(*open.store, {open.workspace, "TEAM", dir.path().string() + "/.."})));
  EXPECT_TRUE(refused_as_invalid(attach_sql_root(*open.store, {"nope", "x", dir.path().string()})));

  auto files = list_sql_files(*open.store, root->id);
  ASSERT_TRUE(files);
  ASSERT_EQ(files->size(), 1u);
  EXPECT_EQ((*files)[0].relative_path, "report.sql");
  ASSERT_TRUE(save_sql_file(*open.store, {root->id, "report.sql", "select 2;"}));
  EXPECT_EQ(open_sql_file(*open.store, {root->id, "report.sql"})->content, "select 2;");
  EXPECT_TRUE(create_sql_file(*open.store, {root->id, "new.sql"}));
  EXPECT_TRUE(refused_as_invalid(create_sql_file(*open.store, {root->id, "new.sql"})));
  EXPECT_TRUE(refused_as_invalid(open_sql_file(*open.store, {"no-such-root", "report.sql"})));
  EXPECT_TRUE(refused_as_invalid(open_sql_file(*open.store, {root->id, "../file.txt"})));

  // A folder that went away keeps its row but every file operation is refused.
  fs::rename(dir.path() / "Queries", dir.path() / "Moved");
  EXPECT_TRUE(refused_as_invalid(list_sql_files(*open.store, root->id)));
  EXPECT_EQ(list_sql_roots(*open.store, open.workspace)->size(), 2u);
}

TEST(SqlDocuments, DraftIsCreatedOnceAndSavesNeedTheCurrentRevision) {
  OpenStore open;
  auto draft = load_workspace_sql_draft(*open.store, open.workspace);
  ASSERT_TRUE(draft) << draft.error().message();
  EXPECT_EQ(draft->title, "Scratch SQL");
  EXPECT_EQ(draft->content, "");
  EXPECT_EQ(draft->revision, 1u);
  EXPECT_EQ(load_workspace_sql_draft(*open.store, open.workspace)->id, draft->id);
  EXPECT_TRUE(refused_as_invalid(load_workspace_sql_draft(*open.store, "  ")));
  EXPECT_TRUE(refused_as_invalid(load_workspace_sql_draft(*open.store, "unknown")));

  auto saved = save_sql_document(*open.store, {draft->id, 1, "select 1;", std::string("  before deploy ")});
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->revision, 2u);
  EXPECT_EQ(saved->content, "select 1;");
  EXPECT_EQ(open.text("SELECT reason || '@' || revision || ':' || content FROM sql_document_snapshots"),
            "before deploy@2:select 1;");

  // A second save from the same revision lost the race: refused, nothing written.
  EXPECT_TRUE(refused_as_invalid(save_sql_document(*open.store, {draft->id, 1, "stale", std::nullopt})));
  EXPECT_EQ(open.text("SELECT content FROM sql_documents"), "select 1;");

  auto next = save_sql_document(*open.store, {draft->id, 2, "select 3;", std::string("   ")});
  ASSERT_TRUE(next);
  EXPECT_EQ(next->revision, 3u);
  EXPECT_EQ(open.count("SELECT COUNT(*) FROM sql_document_snapshots"), 1);

  struct Refused {
    const char* name;
    SaveSqlDocumentRequest request;
  };
  for (const auto& c : std::vector<Refused>{
           {"revision 0", {draft->id, 0, "x", std::nullopt}},
           {"blank id", {" ", 3, "x", std::nullopt}},
           {"unknown id", {"missing", 3, "x", std::nullopt}},
           {"too large", {draft->id, 3, std::string(kSqlFileMaxBytes + 1, 'x'), std::nullopt}},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(refused_as_invalid(save_sql_document(*open.store, c.request)));
  }
  EXPECT_EQ(open.count("SELECT revision FROM sql_documents"), 3);
  auto keys = next->to_json();
  std::vector<std::string> names;
  for (auto it = keys.begin(); it != keys.end(); ++it) names.push_back(it.key());
  EXPECT_EQ(names, (std::vector<std::string>{"id", "workspaceId", "title", "content", "revision", "updatedAt"}));
}

}  // namespace
}  // namespace ondrel::sql_files
