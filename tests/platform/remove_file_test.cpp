// Removing a file that may already be gone, on real files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/remove_file.hpp"
#include "support/temp_folder.hpp"

namespace ondrel::platform {
namespace {

namespace fs = std::filesystem;

using test_support::TempFolder;

TEST(RemoveFileIfPresent, MissingIsSuccessOtherFailuresAreAnswered) {
  TempFolder temp("ondrel-remove-file");
  ASSERT_FALSE(temp.path().empty());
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

}  // namespace
}  // namespace ondrel::platform
