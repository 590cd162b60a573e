#include <cstdlib>

#include "platform/data_folder.hpp"

namespace ondrel::platform {

namespace {
constexpr const char* app_folder_name = "com.ondrel.app";
}  // namespace

// $XDG_DATA_HOME/com.ondrel.app, else ~/.local/share/com.ondrel.app: the folder is named after the
// application identifier. Relative values are ignored, as the XDG rules say.
Expected<std::filesystem::path, std::string> application_data_folder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    return std::filesystem::path(xdg) / app_folder_name;
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return std::filesystem::path(home) / ".local" / "share" / app_folder_name;
  }
  return Unexpected(std::string("neither XDG_DATA_HOME nor HOME names an absolute folder"));
}

}  // namespace ondrel::platform
