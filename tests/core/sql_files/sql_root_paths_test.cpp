#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "core/sql_files/sql_root_paths.hpp"
#include "sql_files_test_support.hpp"

namespace ondrel::sql_files {
namespace {
namespace fs = std::filesystem;

using testing::read_text;
using testing::ScratchDir;
using testing::write_text;

// root/ holds a.sql, sub/b.SQL, notes.txt; a link to a file outside, a link to a folder outside,
// and a link to a file inside. outside/ is next to the root.
struct RootFixture {
  ScratchDir dir;
  fs::path root;
  fs::path outside;
  RootFixture() {
    fs::create_directories(dir.path() / "root" / "sub");
    fs::create_directories(dir.path() / "outside");
    root = fs::canonical(dir.path() / "root");
    outside = fs::canonical(dir.path() / "outside");
    write_text(root / "a.sql", "select 1;");
    write_text(root / "sub" / "b.SQL", "select 2;");
    write_text(root / "notes.txt", "x");
    write_text(outside / "secret.sql", "outside");
    fs::create_symlink(outside / "secret.sql", root / "escape.sql");
    fs::create_symlink(outside, root / "linked");
    fs::create_symlink(root / "a.sql", root / "alias.sql");
    // A sibling whose name starts with the root's name must not count as inside.
    fs::create_directories(dir.path() / "rootx");
    write_text(dir.path() / "rootx" / "c.sql", "x");
  }
};

TEST(SqlRootPaths, RelativePathsThatMayNotNameAFile) {
  RootFixture f;
  const std::vector<std::string> refused = {
      "",
      "../x.sql",
      "sub/../a.sql",
      "sub/..",
      "\\x.sql",
      "/x.sql",
      f.root.string() + "/a.sql",
      "C:x.sql",
      "notes.txt",
      "a",
      "a.sql/",
      std::string("a.sql\0.txt", 10),
      std::string("a\0.sql", 6),
      "escape.sql",         // link to a file outside
      "linked/secret.sql",  // through a link to a folder outside
      "alias.sql",          // links are never followed, even inside the root
      "missing.sql",
      "../rootx/c.sql",
  };
  for (const auto& relative : refused) {
    SCOPED_TRACE(relative);
    auto resolved = resolve_sql_file_path(f.root, relative);
    ASSERT_FALSE(resolved);
    EXPECT_EQ(resolved.error().code(), ErrorCode::workspace_state_invalid);
    EXPECT_EQ(resolved.error().message(), "The saved workspace tab state is invalid.");
    EXPECT_FALSE(open_sql_file_under(f.root, "r", relative));
    EXPECT_FALSE(save_sql_file_under(f.root, relative, "changed"));
  }
  EXPECT_EQ(read_text(f.outside / "secret.sql"), "outside");
}

TEST(SqlRootPaths, AcceptedSpellingsOpenTheFile) {
  RootFixture f;
  for (const std::string relative : {"a.sql", "./a.sql", "sub/b.SQL", "sub\\b.SQL", "./sub//b.SQL"}) {
    SCOPED_TRACE(relative);
    auto file = open_sql_file_under(f.root, "r1", relative);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->relative_path, relative);
    EXPECT_EQ(file->root_id, "r1");
  }
  EXPECT_EQ(open_sql_file_under(f.root, "r1", "sub/b.SQL")->content, "select 2;");
}

TEST(SqlRootPaths, ContainmentIsByComponent) {
  EXPECT_TRUE(is_within("/a/b", "/a/b/c.sql"));
  EXPECT_TRUE(is_within("/a/b", "/a/b"));
  EXPECT_TRUE(is_within("/a/b/", "/a/b/c.sql"));
  EXPECT_FALSE(is_within("/a/b", "/a/bc/x.sql"));
  EXPECT_FALSE(is_within("/a/b", "/a"));
}

TEST(SqlRootPaths, ListingSkipsLinksAndOtherFilesAndIsSorted) {
  RootFixture f;
  fs::create_directories(f.root / "z");
  write_text(f.root / "z" / "A.sql", "");
  auto list = list_sql_files_under(f.root, "r1");
  ASSERT_TRUE(list);
  std::vector<std::string> names;
  for (const auto& e : *list) {
    names.push_back(e.relative_path);
    EXPECT_EQ(e.root_id, "r1");
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a.sql", "sub/b.SQL", "z/A.sql"}));
  EXPECT_EQ(json::to_compact_text_lossy((*list)[0].to_json()), R"({"rootId":"r1","relativePath":"a.sql"})");
}

TEST(SqlRootPaths, OpenSizeLimitAndText) {
  RootFixture f;
  write_text(f.root / "big.sql", std::string(kSqlFileMaxBytes, 'x'));
  EXPECT_TRUE(open_sql_file_under(f.root, "r", "big.sql"));
  write_text(f.root / "big.sql", std::string(kSqlFileMaxBytes + 1, 'x'));
  EXPECT_FALSE(open_sql_file_under(f.root, "r", "big.sql"));
  write_text(f.root / "bad.sql", "select '\xff';");
  EXPECT_FALSE(open_sql_file_under(f.root, "r", "bad.sql"));
  fs::create_directories(f.root / "dir.sql");
  EXPECT_FALSE(open_sql_file_under(f.root, "r", "dir.sql"));
}

TEST(SqlRootPaths, CreateNeedsAnExistingFolderAndANewName) {
  RootFixture f;
  auto created = create_sql_file_under(f.root, "r", "sub\\new.sql");
  ASSERT_TRUE(created);
  EXPECT_EQ(created->relative_path, "sub/new.sql");
  EXPECT_EQ(created->content, "");
  EXPECT_TRUE(fs::is_regular_file(f.root / "sub" / "new.sql"));

  EXPECT_FALSE(create_sql_file_under(f.root, "r", "sub/new.sql"));      // exists
  EXPECT_FALSE(create_sql_file_under(f.root, "r", "missing/new.sql"));  // no folder
  EXPECT_FALSE(create_sql_file_under(f.root, "r", "linked/new.sql"));   // folder is a link outside
  EXPECT_FALSE(fs::exists(f.outside / "new.sql"));
  fs::create_symlink(f.outside / "dangling.sql", f.root / "dangling.sql");
  EXPECT_FALSE(create_sql_file_under(f.root, "r", "dangling.sql"));
  EXPECT_FALSE(fs::exists(f.outside / "dangling.sql"));
  EXPECT_FALSE(create_sql_file_under(f.root, "r", "../new.sql"));
}

TEST(SqlRootPaths, SaveReplacesWholeAndLeavesNoTemporaryFile) {
  RootFixture f;
  ::chmod((f.root / "a.sql").c_str(), 0640);
  ASSERT_TRUE(save_sql_file_under(f.root, "a.sql", "select 42;"));
  EXPECT_EQ(read_text(f.root / "a.sql"), "select 42;");
  EXPECT_EQ(fs::status(f.root / "a.sql").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  for (const auto& entry : fs::directory_iterator(f.root)) {
    EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
  }
  EXPECT_FALSE(save_sql_file_under(f.root, "new.sql", "x"));  // saving never creates
  EXPECT_FALSE(fs::exists(f.root / "new.sql"));
  EXPECT_FALSE(save_sql_file_under(f.root, "a.sql", std::string(kSqlFileMaxBytes + 1, 'x')));
  EXPECT_EQ(read_text(f.root / "a.sql"), "select 42;");
}

}  // namespace
}  // namespace ondrel::sql_files
