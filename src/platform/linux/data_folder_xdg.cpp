#include <cstdlib>

#include "platform/data_folder.hpp"

namespace ondrel::platform {

// $XDG_DATA_HOME/ondrel, else ~/.local/share/ondrel. Relative values are ignored, as the XDG rules say.
Expected<std::filesystem::path, std::string> application_data_folder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    return std::filesystem::path(xdg) / "ondrel";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return std::filesystem::path(home) / ".local" / "share" / "ondrel";
  }
  return Unexpected(std::string("neither XDG_DATA_HOME nor HOME names an absolute folder"));
}

}  // namespace ondrel::platform
