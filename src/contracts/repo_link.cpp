#include "contracts/repo_link.hpp"

#include <vector>

namespace ondrel {
namespace {

bool is_separator(char c) noexcept { return c == '/' || c == '\\'; }

bool is_ascii_letter(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Length of a leading "C:" drive, "\\server\share" share or "\\?\" verbatim prefix; 0 when none.
std::size_t prefix_length(std::string_view path) noexcept {
  std::size_t at = 0;
  if (path.size() >= 4 && path[0] == '\\' && path[1] == '\\' && (path[2] == '?' || path[2] == '.') &&
      path[3] == '\\') {
    at = 4;
    if (path.substr(at, 4) == "UNC\\") {
      at += 4;
      // server and share follow, as in a plain share
      for (int parts = 0; parts < 2 && at < path.size(); ++parts) {
        while (at < path.size() && !is_separator(path[at])) ++at;
        if (parts == 0 && at < path.size()) ++at;
      }
      return at;
    }
  } else if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1]) &&
             (path.size() == 2 || !is_separator(path[2]))) {
    at = 2;
    for (int parts = 0; parts < 2 && at < path.size(); ++parts) {
      while (at < path.size() && !is_separator(path[at])) ++at;
      if (parts == 0 && at < path.size()) ++at;
    }
    return at;
  }
  if (path.size() >= at + 2 && is_ascii_letter(path[at]) && path[at + 1] == ':') return at + 2;
  return at;
}

}  // namespace

std::string repo_folder_display_name(std::string_view path) {
  const std::size_t prefix = prefix_length(path);
  std::vector<std::string_view> components;
  std::size_t at = prefix;
  const bool rooted = at < path.size() && is_separator(path[at]);
  while (at < path.size()) {
    while (at < path.size() && is_separator(path[at])) ++at;
    const std::size_t start = at;
    while (at < path.size() && !is_separator(path[at])) ++at;
    if (at == start) break;
    const std::string_view component = path.substr(start, at - start);
    // "." is dropped except as the first component of a relative path without a prefix.
    if (component == "." && !(components.empty() && prefix == 0 && !rooted)) continue;
    components.push_back(component);
  }
  if (components.empty()) return std::string(path);
  const std::string_view last = components.back();
  if (last == "." || last == "..") return std::string(path);
  return std::string(last);
}

RepoLink inspect_repo_folder(std::string profile_id, std::string path, const RepoFolderProbe& probe) {
  RepoLink link;
  link.name = repo_folder_display_name(path);
  link.exists = probe.is_directory && probe.is_directory(path);
  if (link.exists && probe.detect_project) link.project = probe.detect_project(path);
  link.profileId = std::move(profile_id);
  link.root = std::move(path);
  return link;
}

Json RepoLink::to_json() const {
  Json o = Json::object();
  o["profileId"] = profileId;
  o["root"] = root;
  o["name"] = name;
  o["exists"] = exists;
  o["project"] = project ? *project : Json(nullptr);
  return o;
}

}  // namespace ondrel
