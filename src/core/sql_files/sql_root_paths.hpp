#pragma once
// File work under an attached SQL folder ("root"). Every path the page names is relative to a root
// and must stay inside it: plain components only, no "..", and no symbolic link anywhere between
// the root and the file, so a link can never lead a read or a write outside the folder.
// Every refusal is workspace_state_invalid; the caller cannot tell the cases apart.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/error.hpp"
#include "base/expected.hpp"
#include "contracts/json.hpp"

namespace ondrel::sql_files {

inline constexpr std::size_t kSqlFileMaxBytes = 2'097'152;

struct SqlFileEntry {
  std::string root_id;
  std::string relative_path;
  Json to_json() const;
};

struct SqlLibraryFile {
  std::string root_id;
  std::string relative_path;
  std::string content;
  Json to_json() const;
};

AppError sql_state_invalid();

// The relative path as checked components joined with "/": non-empty, not absolute, no drive
// prefix, no "..", no NUL, and a ".sql" extension in any ASCII case. "." components are dropped.
Expected<std::filesystem::path, AppError> checked_relative_sql_path(std::string_view relative_path);

// True when `candidate` equals `root` or lies below it, compared component by component.
bool is_within(const std::filesystem::path& root, const std::filesystem::path& candidate);

// The canonical path of an existing directory; invalid otherwise.
Expected<std::filesystem::path, AppError> canonical_directory(const std::filesystem::path& path);

// The canonical path of an existing ".sql" file inside the canonical root.
Expected<std::filesystem::path, AppError> resolve_sql_file_path(const std::filesystem::path& root,
                                                                std::string_view relative_path);

// Appends every ".sql" file below `directory` (symbolic links skipped, never followed).
Expected<void, AppError> collect_sql_files(const std::filesystem::path& root, const std::filesystem::path& directory,
                                           std::string_view root_id, std::vector<SqlFileEntry>& list);
// The whole tree of a root, sorted by relative path byte-wise.
Expected<std::vector<SqlFileEntry>, AppError> list_sql_files_under(const std::filesystem::path& root,
                                                                   std::string_view root_id);

// Reads a file of at most kSqlFileMaxBytes of UTF-8 text; the final component is never followed.
Expected<SqlLibraryFile, AppError> open_sql_file_under(const std::filesystem::path& root, std::string_view root_id,
                                                       std::string_view relative_path);

// Creates an empty file; its folder must already exist inside the root and the file must not.
Expected<SqlLibraryFile, AppError> create_sql_file_under(const std::filesystem::path& root, std::string_view root_id,
                                                         std::string_view relative_path);

// Replaces an existing file's content whole (temporary file, fsync, rename).
Expected<void, AppError> save_sql_file_under(const std::filesystem::path& root, std::string_view relative_path,
                                             std::string_view content);

// Writes `content` to a temporary file beside `target`, flushes it to disk, then renames it over
// `target`, so a crash leaves either the old or the new content.
Expected<void, AppError> replace_file_atomically(const std::filesystem::path& target, std::string_view content);

}  // namespace ondrel::sql_files
