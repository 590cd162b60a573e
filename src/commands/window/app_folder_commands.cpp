#include "commands/window/app_folder_commands.hpp"

#include <filesystem>
#include <string>
#include <utility>

#include "commands/dispatch/command_answer.hpp"
#include "contracts/error.hpp"
#include "base/utf8.hpp"
#include "core/store/store_open_thread.hpp"
#include "platform/data_folder.hpp"

namespace ondrel::commands {
namespace {

Expected<std::filesystem::path, AppError> data_folder() {
  auto folder = platform::application_data_folder();
  if (!folder) return Unexpected(AppError::of(ErrorCode::app_folder_unavailable));
  return std::move(*folder);
}

// Bytes that are no UTF-8 become U+FFFD: the page can only show text.
Expected<std::string, AppError> as_text(Expected<std::filesystem::path, AppError> path) {
  if (!path) return Unexpected(std::move(path).error());
  return utf8::to_valid(path->native());
}

}  // namespace

void get_app_data_dir_command(CommandCall& call, AppHandle* /*app*/) {
  answer(call, as_text(data_folder()));
}

// The settings live in the encrypted store, so the store file is the settings file.
void get_settings_file_path_command(CommandCall& call, AppHandle* /*app*/) {
  auto folder = data_folder();
  if (folder) *folder /= store::kStoreFileName;
  answer(call, as_text(std::move(folder)));
}

}  // namespace ondrel::commands
