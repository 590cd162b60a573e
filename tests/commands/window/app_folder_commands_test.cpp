#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "contracts/error.hpp"
#include "window_command_fixture.hpp"

namespace ondrel::commands::window_testing {
namespace {

// Sets or clears an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST_F(WindowCommands, FolderCommandsNameTheDataFolderAndTheStoreFileWithoutCreatingThem) {
  const std::string data_home = (std::filesystem::temp_directory_path() / "ondrel-app-folder-test-absent").string();
  ASSERT_FALSE(std::filesystem::exists(data_home));
  ScopedEnv xdg("XDG_DATA_HOME", data_home);

  auto folder = call("get_app_data_dir");
  ASSERT_TRUE(folder.resolved) << folder.value.dump();
  EXPECT_EQ(folder.value, data_home + "/com.ondrel.app");
  auto settings = call("get_settings_file_path");
  ASSERT_TRUE(settings.resolved) << settings.value.dump();
  EXPECT_EQ(settings.value, folder.value.get<std::string>() + "/ondrel-metadata.sqlite3");
  EXPECT_FALSE(std::filesystem::exists(data_home));
}

TEST_F(WindowCommands, FolderCommandsFallBackToTheHomeFolder) {
  ScopedEnv xdg("XDG_DATA_HOME", "relative/is/ignored");
  ScopedEnv home("HOME", "/home/tester");
  EXPECT_EQ(call("get_app_data_dir").value, "/home/tester/.local/share/com.ondrel.app");
  EXPECT_EQ(call("get_settings_file_path").value, "/home/tester/.local/share/com.ondrel.app/ondrel-metadata.sqlite3");
}

TEST_F(WindowCommands, FolderCommandsReplaceBytesThatAreNoText) {
  ScopedEnv xdg("XDG_DATA_HOME", "/tmp/caf\xe9");
  EXPECT_EQ(call("get_app_data_dir").value, "/tmp/caf\xef\xbf\xbd/com.ondrel.app");
  EXPECT_EQ(call("get_settings_file_path").value, "/tmp/caf\xef\xbf\xbd/com.ondrel.app/ondrel-metadata.sqlite3");
}

TEST_F(WindowCommands, FolderCommandsWithoutAnyFolderAnswerTheFolderError) {
  ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
  ScopedEnv home("HOME", std::nullopt);
  for (const char* command : {"get_app_data_dir", "get_settings_file_path"}) {
    SCOPED_TRACE(command);
    auto answer = call(command);
    EXPECT_FALSE(answer.resolved);
    EXPECT_EQ(answer.value, AppError::of(ErrorCode::app_folder_unavailable).to_json());
    EXPECT_EQ(answer.value["message"], "Ondrel could not open its folder.");
  }
}

}  // namespace
}  // namespace ondrel::commands::window_testing
