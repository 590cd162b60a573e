#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "contracts/json.hpp"
#include "core/sql_files/user_snippets.hpp"
#include "sql_files_test_support.hpp"

namespace ondrel::sql_files {
namespace {

using testing::ScratchDir;
using testing::write_text;

TEST(UserSnippets, DefaultFileIsTheStarterSnippetAndReadsBack) {
  const std::string& text = default_user_snippets_text();
  EXPECT_EQ(text.size(), 303u);
  ScratchDir dir;
  auto path = dir.path() / "data" / "sql-snippets.json";
  int opened = 0;
  auto answer = open_user_snippets_in_editor(path, [&](const std::filesystem::path&) { return ++opened, true; });
  ASSERT_TRUE(answer);
  EXPECT_EQ(opened, 1);
  auto reply = read_user_snippets_file(path);
  ASSERT_EQ(reply.snippets.size(), 1u);
  EXPECT_FALSE(reply.error);
  EXPECT_EQ(reply.snippets[0].trigger, "selc");
  EXPECT_EQ(reply.snippets[0].label, "Count by column");
  EXPECT_EQ(reply.snippets[0].body,
            "SELECT ${1:column}, count(*)\nFROM ${2:table}\nGROUP BY ${1:column}\nORDER BY count(*) DESC;");

  // A file the user edited is never rewritten.
  write_text(path, "[]");
  ASSERT_TRUE(open_user_snippets_in_editor(path, [](const std::filesystem::path&) { return true; }));
  EXPECT_EQ(testing::read_text(path), "[]");
  // A failing opener is the folder error.
  auto failed = open_user_snippets_in_editor(path, [](const std::filesystem::path&) { return false; });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code(), ErrorCode::app_folder_unavailable);
}

TEST(UserSnippets, MissingFileGivesNothingAndIsNotCreated) {
  ScratchDir dir;
  auto path = dir.path() / "sql-snippets.json";
  auto reply = read_user_snippets_file(path);
  EXPECT_EQ(reply.path, path.string());
  EXPECT_TRUE(reply.snippets.empty());
  EXPECT_FALSE(reply.error);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(json::to_compact_text_lossy(reply.to_json()),
            "{\"path\":\"" + path.string() + "\",\"snippets\":[],\"error\":null}");
}

struct FileCase {
  const char* name;
  std::string content;
  std::vector<std::string> triggers;
  std::optional<std::string> error;
};

TEST(UserSnippets, LenientReadingTable) {
  const std::string skipped2 = "2 snippets were skipped: each needs a one-word \"trigger\" and a \"body\".";
  const std::string skipped1 = "1 snippet was skipped: each needs a one-word \"trigger\" and a \"body\".";
  std::vector<FileCase> cases = {
      {"root array", R"([{"trigger":"a","body":"x"}])", {"a"}, std::nullopt},
      {"byte order mark", "\xEF\xBB\xBF{\"snippets\":[{\"trigger\":\"a\",\"body\":\"x\"}]}", {"a"}, std::nullopt},
      {"root string", R"("hello")", {}, std::nullopt},
      {"root number", "5", {}, std::nullopt},
      {"snippets not array", R"({"snippets":{}})", {}, std::nullopt},
      {"hyphen and leading digit skipped",
       R"([{"trigger":"sel-c","body":"x"},{"trigger":"2sel","body":"x"},{"trigger":"_sel2","body":"x"},{"trigger":"  selc ","body":"x"}])",
       {"_sel2", "selc"},
       skipped2},
      {"body array with number skipped", R"([{"trigger":"a","body":["x",5]}])", {}, skipped1},
      {"blank body skipped", R"([{"trigger":"a","body":"  "}])", {}, skipped1},
      {"trigger array fails one-word rule", R"([{"trigger":["a","b"],"body":"x"}])", {}, skipped1},
      {"missing trigger", R"([{"body":"x"}])", {}, skipped1},
      {"not json", "{\n  \"snippets\": [,]\n}", {}, "The snippets file isn\u2019t valid JSON (line 2, column 16)."},
      {"not utf8", "[\"\xff\"]", {}, "The snippets file couldn\u2019t be read."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    auto path = dir.path() / "sql-snippets.json";
    write_text(path, c.content);
    auto reply = read_user_snippets_file(path);
    std::vector<std::string> triggers;
    for (const auto& s : reply.snippets) triggers.push_back(s.trigger);
    EXPECT_EQ(triggers, c.triggers);
    EXPECT_EQ(reply.error, c.error);
  }
}

TEST(UserSnippets, FieldsAreJoinedDefaultedAndNormalised) {
  ScratchDir dir;
  auto path = dir.path() / "sql-snippets.json";
  write_text(path, R"({"snippets":[{"trigger":"t","label":"   ","body":["a","b"],
      "engines":[" PostgreSQL",5,"MySQL","  "],"other":1}]})");
  auto reply = read_user_snippets_file(path);
  ASSERT_EQ(reply.snippets.size(), 1u);
  const auto& s = reply.snippets[0];
  EXPECT_EQ(s.label, "t");
  EXPECT_EQ(s.description, "");
  EXPECT_EQ(s.body, "a\nb");
  EXPECT_EQ(s.engines, (std::vector<std::string>{"postgresql", "mysql", ""}));
  EXPECT_EQ(json::to_compact_text_lossy(s.to_json()),
            R"({"trigger":"t","label":"t","description":"","body":"a\nb","engines":["postgresql","mysql",""]})");
}

TEST(UserSnippets, SizeCapIsOneMebibyte) {
  ScratchDir dir;
  auto path = dir.path() / "sql-snippets.json";
  std::string head = R"([{"trigger":"a","body":"x"}])";
  std::string exact = head + std::string(kUserSnippetsMaxBytes - head.size(), ' ');
  write_text(path, exact);
  auto reply = read_user_snippets_file(path);
  EXPECT_EQ(reply.snippets.size(), 1u);
  EXPECT_FALSE(reply.error);

  write_text(path, exact + " ");
  reply = read_user_snippets_file(path);
  EXPECT_TRUE(reply.snippets.empty());
  EXPECT_EQ(reply.error, "The snippets file is larger than 1 MB, so it wasn\u2019t read.");
}

TEST(UserSnippets, FieldTextRules) {
  Json array_of_strings = Json::array({"a", "b"});
  Json mixed = Json::array({"a", 1});
  Json number = 3;
  Json object = Json::object();
  EXPECT_EQ(snippet_field_text(&array_of_strings), "a\nb");
  EXPECT_EQ(snippet_field_text(&mixed), std::nullopt);
  EXPECT_EQ(snippet_field_text(&number), std::nullopt);
  EXPECT_EQ(snippet_field_text(&object), std::nullopt);
  EXPECT_EQ(snippet_field_text(nullptr), std::nullopt);
}

}  // namespace
}  // namespace ondrel::sql_files
