// Opening one of the application's folders for the user, on a real folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/app_folders/open_app_folder.hpp"
#include "support/temp_folder.hpp"

namespace ondrel::app_folders {
namespace {

namespace fs = std::filesystem;

using test_support::TempFolder;

TEST(OpenAppFolder, CreatesTheFolderThenOpensIt) {
  TempFolder temp("ondrel-app-folder");
  ASSERT_FALSE(temp.path().empty());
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

}  // namespace
}  // namespace ondrel::app_folders
