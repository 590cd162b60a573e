#pragma once
// The user's SQL editor snippets, kept in a plain JSON file in the data folder. Reading is lenient:
// a broken entry is skipped and counted, a broken file yields no snippets and one message, and the
// read itself never fails.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "contracts/error.hpp"
#include "base/expected.hpp"
#include "contracts/json.hpp"

namespace ondrel::sql_files {

inline constexpr std::uintmax_t kUserSnippetsMaxBytes = 1'048'576;
inline constexpr const char* kUserSnippetsFileName = "sql-snippets.json";

struct UserSnippet {
  std::string trigger;
  std::string label;
  std::string description;
  std::string body;
  std::vector<std::string> engines;
  Json to_json() const;
};

struct UserSnippetsReply {
  std::string path;
  std::vector<UserSnippet> snippets;
  std::optional<std::string> error;
  Json to_json() const;
};

// The starter file written when the user first opens the snippets for editing.
const std::string& default_user_snippets_text();

// The data folder joined with the file name; app_folder_unavailable when there is no data folder.
Expected<std::filesystem::path, AppError> user_snippets_path();
std::filesystem::path user_snippets_path_in(const std::filesystem::path& data_folder);

// A string gives itself; an array of strings gives them joined with line feeds; anything else none.
std::optional<std::string> snippet_field_text(const Json* value);

UserSnippetsReply read_user_snippets_file(const std::filesystem::path& path);

// Writes the starter file when none exists (an existing file is never rewritten), then hands the
// path to `open_with_default_app`. Answers the path as text.
using FileOpener = std::function<bool(const std::filesystem::path&)>;
Expected<std::string, AppError> open_user_snippets_in_editor(const std::filesystem::path& path,
                                                             const FileOpener& open_with_default_app);

}  // namespace ondrel::sql_files
