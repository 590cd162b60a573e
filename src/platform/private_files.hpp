#pragma once
// Folders and files of the user's own that nobody else may read or redirect: folders 0700, files
// 0600 whatever the process umask, never reached through a symbolic link, written whole through a
// temporary file and a rename so that a crash leaves the old content or the new, never a mix.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/expected.hpp"

namespace ondrel::platform {

// Creates the folder (and any missing parents, with the usual modes) as 0700, or checks an existing
// one: a real folder, not a link, owned by this user; looser permission bits are narrowed to 0700.
// The error text says what is wrong.
Expected<void, std::string> ensure_private_folder(const std::filesystem::path& folder);

// How the mode given to replace_file_whole is applied.
enum class ModeRule {
  exact,     // whatever the process umask
  umasked,   // narrowed by the umask, as for any new file
};

// Replaces `file` with `content`: a uniquely named temporary file in the same folder with `mode`,
// written and flushed to disk, then renamed over the target and the folder flushed. A link at the
// target is replaced, never followed. The error text names the file and the reason.
Expected<void, std::string> replace_file_whole(const std::filesystem::path& file, std::string_view content,
                                               std::filesystem::perms mode, ModeRule rule = ModeRule::exact);

// replace_file_whole with mode 0600.
Expected<void, std::string> write_private_file(const std::filesystem::path& file, std::string_view content);

}  // namespace ondrel::platform
