#pragma once
// The link between a saved connection and a project folder, as the page receives it. Building it
// asks the file system two questions; they come in through RepoFolderProbe so that this layer
// stays free of I/O.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "contracts/json.hpp"

namespace ondrel {

struct RepoLink {
  std::string profileId;
  std::string root;  // the folder path exactly as given
  std::string name;
  bool exists = false;
  std::optional<Json> project;  // written as null when absent

  Json to_json() const;
};

struct RepoFolderProbe {
  // True when the path, links followed, names an existing directory; false on any error.
  std::function<bool(std::string_view path)> is_directory;
  // The project description found in the folder, or nothing.
  std::function<std::optional<Json>(std::string_view path)> detect_project;
};

// The display name of a folder path: its last component, split at both slash and backslash; the
// whole path when there is no ordinary last component (a drive, a share, a root, or "..").
std::string repo_folder_display_name(std::string_view path);

// Never fails: file-system errors read as a folder that does not exist or has no project.
RepoLink inspect_repo_folder(std::string profile_id, std::string path, const RepoFolderProbe& probe);

}  // namespace ondrel
