// The link-scheme handler on freedesktop desktops: a desktop entry in the user's applications
// folder and the scheme's default in the user's mimeapps.list. Both files are replaced whole
// through a temporary file and a rename, so a reader never sees half a file.

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/link_scheme.hpp"
#include "base/status_macros.hpp"
#include "platform/linux/desktop_entry.hpp"
#include "platform/private_files.hpp"

namespace ondrel::platform {
namespace {

// An XDG base folder: the variable when it names an absolute folder, else the home fallback.
Expected<std::filesystem::path, std::string> base_folder(const char* variable, const char* home_relative) {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') return std::filesystem::path(value);
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return std::filesystem::path(home) / home_relative;
  }
  return Unexpected(std::string("neither ") + variable + " nor HOME names an absolute folder");
}

Expected<void, std::string> replace_file(const std::filesystem::path& file, const std::string& content) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) return Unexpected("cannot create " + file.parent_path().string() + ": " + error.message());
  // Readable by the desktop's tools like any file the user makes.
  using std::filesystem::perms;
  return replace_file_whole(file, content,
                            perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
}

Expected<std::string, std::string> read_if_present(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::error_code error;
    if (!std::filesystem::exists(file, error) && !error) return std::string();
    return Unexpected("cannot read " + file.string());
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return Unexpected("cannot read " + file.string());
  return text.str();
}

}  // namespace

Expected<void, std::string> register_link_scheme_handler(const LinkSchemeHandler& handler) {
  ONDREL_ASSIGN_OR_RETURN(auto data_home, base_folder("XDG_DATA_HOME", ".local/share"));
  ONDREL_ASSIGN_OR_RETURN(auto config_home, base_folder("XDG_CONFIG_HOME", ".config"));

  const std::string desktop_file = handler.handler_id + ".desktop";
  ONDREL_ASSIGN_OR_RETURN(
      auto entry, xdg::scheme_handler_entry(handler.application_name, handler.scheme, handler.executable.string()));
  ONDREL_RETURN_IF_ERROR(replace_file(data_home / "applications" / desktop_file, entry));

  auto mimeapps_path = config_home / "mimeapps.list";
  // A list kept elsewhere and linked in stays a link: its target is the file to change.
  std::error_code error;
  if (std::filesystem::is_symlink(mimeapps_path, error)) {
    const auto target = std::filesystem::weakly_canonical(mimeapps_path, error);
    if (!error) mimeapps_path = target;
  }
  ONDREL_ASSIGN_OR_RETURN(auto mimeapps, read_if_present(mimeapps_path));
  return replace_file(mimeapps_path,
                      xdg::with_default_application(mimeapps, "x-scheme-handler/" + handler.scheme, desktop_file));
}

}  // namespace ondrel::platform
