#include "core/app_folders/open_app_folder.hpp"

#include <system_error>

#include "base/utf8.hpp"

namespace ondrel::app_folders {

Expected<void, AppError> open_app_folder(const std::filesystem::path& folder, const PathOpener& open) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error || !std::filesystem::is_directory(folder, error)) {
    return Unexpected(AppError::of(ErrorCode::app_folder_unavailable));
  }
  // Bytes that are not text are shown as U+FFFD rather than refused.
  if (!open || !open(utf8::to_valid(folder.native()))) return Unexpected(AppError::of(ErrorCode::app_folder_unavailable));
  return {};
}

}  // namespace ondrel::app_folders
