#include <gtest/gtest.h>

#include <set>
#include <string>

#include "contracts/repo_link.hpp"
#include "support/golden.hpp"

namespace ondrel {
namespace {

TEST(RepoLink, DisplayNameIsTheLastOrdinaryComponent) {
  const struct {
    std::string path;
    std::string name;
  } cases[] = {
      {"/home/me/projects/shop", "shop"},
      {"/home/me/projects/shop/", "shop"},
      {"/home/me/projects//shop//", "shop"},
      {"C:\\Users\\me\\shop\\", "shop"},
      {"C:\\Users\\me/shop", "shop"},
      {"C:\\", "C:\\"},
      {"C:", "C:"},
      {"C:shop", "shop"},
      {"\\\\server\\share", "\\\\server\\share"},
      {"\\\\server\\share\\", "\\\\server\\share\\"},
      {"\\\\server\\share\\repo", "repo"},
      {"\\\\?\\C:\\work\\repo", "repo"},
      {"\\\\?\\UNC\\server\\share", "\\\\?\\UNC\\server\\share"},
      {"/", "/"},
      {"", ""},
      {".", "."},
      {"./shop", "shop"},
      {"shop/.", "shop"},
      {"shop/./", "shop"},
      {"shop/..", "shop/.."},
      {"..", ".."},
      {"/home/me/notes.txt", "notes.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(repo_folder_display_name(c.path), c.name) << c.path;
}

// A file system of a few directories; every other path is missing or a file.
RepoFolderProbe probe_of(std::set<std::string> directories, std::set<std::string> projects) {
  return RepoFolderProbe{
      [directories](std::string_view path) { return directories.contains(std::string(path)); },
      [projects](std::string_view path) -> std::optional<Json> {
        if (!projects.contains(std::string(path))) return std::nullopt;
        Json project = Json::object();
        project["tool"] = "prisma";
        project["schemaPath"] = "prisma/schema.prisma";
        return project;
      }};
}

TEST(RepoLink, InspectFoldsEveryOutcomeIntoTheRecord) {
  const RepoFolderProbe probe = probe_of({"/src/shop/", "/src/empty"}, {"/src/shop/", "/src/notes.txt"});
  const RepoLink linked = inspect_repo_folder("p-1", "/src/shop/", probe);
  testing::expect_golden("repo_link.json", *json::to_compact_text(linked.to_json()));
  EXPECT_EQ(linked.root, "/src/shop/");
  EXPECT_EQ(linked.name, "shop");

  const RepoLink empty = inspect_repo_folder("p-1", "/src/empty", probe);
  EXPECT_TRUE(empty.exists);
  EXPECT_EQ(*json::to_compact_text(empty.to_json()),
            R"({"profileId":"p-1","root":"/src/empty","name":"empty","exists":true,"project":null})");

  // a file is not a folder, so its project is never looked for
  const RepoLink file = inspect_repo_folder("p-2", "/src/notes.txt", probe);
  EXPECT_EQ(*json::to_compact_text(file.to_json()),
            R"({"profileId":"p-2","root":"/src/notes.txt","name":"notes.txt","exists":false,"project":null})");
  const RepoLink missing = inspect_repo_folder("p-3", "/gone/repo", probe);
  EXPECT_FALSE(missing.exists);
  EXPECT_EQ(missing.name, "repo");
  EXPECT_FALSE(inspect_repo_folder("p-4", "/src/shop/", RepoFolderProbe{}).exists);
}

}  // namespace
}  // namespace ondrel
