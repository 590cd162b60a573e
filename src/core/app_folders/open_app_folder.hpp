#pragma once
// Opening one of the application's folders for the user (logs, data folder).

#include <filesystem>
#include <functional>
#include <string>

#include "base/expected.hpp"
#include "contracts/error.hpp"

namespace ondrel::app_folders {

// Hands a path (as UTF-8 text) to the desktop's opener; false when it could not be opened.
using PathOpener = std::function<bool(const std::string& path_text)>;

// Creates the folder and its missing parents, then opens it. Any failure answers
// "app_folder_unavailable". Blocks: run it as blocking work.
Expected<void, AppError> open_app_folder(const std::filesystem::path& folder, const PathOpener& open);

}  // namespace ondrel::app_folders
