#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "core/app_services/agent_job_id.hpp"
#include "core/app_services/app_folder.hpp"
#include "core/app_services/file_argument.hpp"
#include "core/app_services/remove_file.hpp"
#include "core/app_services/saved_connection_lookup.hpp"
#include "core/app_services/sql_placeholders.hpp"
#include "core/runtime/shared_deadline.hpp"

namespace ondrel::app_services {
namespace {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "ondrel-services-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, ignored);
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(FileArgumentToPath, OptionsLinksFileUrlsAndRelativePaths) {
  const fs::path base = "/work/docs";
  struct Case {
    const char* argument;
    std::optional<fs::path> expected;
  };
  const Case cases[] = {
      {"--mcp-background", std::nullopt},
      {"-x", std::nullopt},
      {"   ", std::nullopt},
      {"", std::nullopt},
      {"ondrel://open?x=1", std::nullopt},
      {"ONDREL:open", std::nullopt},
      {"https://example.com/a.sql", std::nullopt},
      {"notes://x", std::nullopt},
      {"FILE:///home/user/My%20Data/A.SQL", fs::path("/home/user/My Data/A.SQL")},
      {"file://localhost/tmp/x.db", fs::path("/tmp/x.db")},
      {"file://server/share/x.db", std::nullopt},
      {"file:///tmp/bad%2", std::nullopt},
      {"file:///tmp/a%2Fb", std::nullopt},
      {"report.sql", fs::path("/work/docs/report.sql")},
      {"  sub/dir.sqlite ", fs::path("/work/docs/sub/dir.sqlite")},
      {"/abs/file.csv", fs::path("/abs/file.csv")},
      {"ondrelx:thing", fs::path("/work/docs/ondrelx:thing")},
  };
  for (const auto& c : cases) EXPECT_EQ(file_argument_to_path(c.argument, base), c.expected) << c.argument;
}

TEST(OpenAppFolder, CreatesTheFolderThenOpensIt) {
  TempFolder temp;
  const fs::path logs = temp.path() / "logs" / "deeper";
  std::vector<std::string> opened;
  auto result = open_app_folder(logs, [&](const std::string& text) {
    opened.push_back(text);
    return true;
  });
  EXPECT_TRUE(result.has_value());
  EXPECT_TRUE(fs::is_directory(logs));
  EXPECT_EQ(opened, std::vector<std::string>{logs.string()});

  auto refused = open_app_folder(logs, [](const std::string&) { return false; });
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().to_json(), (Json{{"code", "app_folder_unavailable"}, {"message", "Ondrel could not open its folder."}}));

  std::ofstream(temp.path() / "plain-file") << "x";
  EXPECT_FALSE(open_app_folder(temp.path() / "plain-file" / "sub", [](const std::string&) { return true; }).has_value());
}

TEST(SqlPlaceholderList, JoinsQuestionMarks) {
  EXPECT_EQ(sql_placeholder_list(0), "");
  EXPECT_EQ(sql_placeholder_list(1), "?");
  EXPECT_EQ(sql_placeholder_list(3), "?, ?, ?");
}

TEST(ValidateAgentJobId, AcceptsGuidsInCanonicalUpperCase) {
  EXPECT_EQ(*validate_agent_job_id("0f8fad5b-d9cb-469f-a165-70867728950e"), "0F8FAD5B-D9CB-469F-A165-70867728950E");
  const char* refused[] = {
      "{0f8fad5b-d9cb-469f-a165-70867728950e}",
      "0f8fad5bd9cb469fa16570867728950e",
      "0f8fad5b-d9cb-469f-a165-70867728950",
      "0f8fad5b-d9cb-469f-a165-70867728950g",
      "0f8fad5b-d9cb-469f-a165+70867728950e",
      "0f8fad5b-d9cb-469f-a165-7086772895\xc3\xa9",
  };
  for (const char* text : refused) {
    auto result = validate_agent_job_id(text);
    ASSERT_FALSE(result.has_value()) << text;
    EXPECT_EQ(result.error().code(), ErrorCode::metadata_query_failed);
    EXPECT_EQ(result.error().message(), "This job no longer exists, or this login can no longer see it.");
  }
}

TEST(RemoveFileIfPresent, MissingIsSuccessOtherFailuresAreAnswered) {
  TempFolder temp;
  const fs::path file = temp.path() / "client.json";
  std::ofstream(file) << "{}";
  EXPECT_TRUE(remove_file_if_present(file).has_value());
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(remove_file_if_present(file).has_value()) << "a missing file counts as removed";
  const fs::path folder = temp.path() / "a-folder";
  fs::create_directory(folder);
  EXPECT_FALSE(remove_file_if_present(folder).has_value()) << "a folder is not a file";
  EXPECT_TRUE(fs::exists(folder));
}

struct SavedConnection {
  std::string id;
  std::string name;
};

TEST(FindSavedConnection, FirstMatchInGroupOrder) {
  std::vector<std::vector<SavedConnection>> groups = {
      {{"a", "first group a"}},
      {{"b", "second group b"}, {"a", "second group a"}},
  };
  EXPECT_EQ(find_saved_connection(groups, "a")->name, "first group a");
  EXPECT_EQ(find_saved_connection(groups, "b")->name, "second group b");
  EXPECT_FALSE(find_saved_connection(groups, "A"));
  EXPECT_FALSE(find_saved_connection(std::vector<std::vector<SavedConnection>>{}, "a"));
}

TEST(ExtendReadDeadline, GivesAFreshBudget) {
  runtime::SharedDeadline deadline(std::chrono::milliseconds(0));
  EXPECT_TRUE(deadline.passed());
  const auto before = runtime::SharedDeadline::Clock::now();
  runtime::extend_read_deadline(deadline, std::chrono::hours(1));
  EXPECT_FALSE(deadline.passed());
  EXPECT_GE(deadline.instant(), before + std::chrono::hours(1));
}

}  // namespace
}  // namespace ondrel::app_services
