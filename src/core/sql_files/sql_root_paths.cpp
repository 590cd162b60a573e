#include "core/sql_files/sql_root_paths.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "base/status_macros.hpp"
#include "base/utf8.hpp"
#include "platform/private_files.hpp"

namespace ondrel::sql_files {
namespace fs = std::filesystem;

namespace {

bool has_sql_extension(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string_view ext = name.substr(dot + 1);
  if (ext.size() != 3) return false;
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(ext[0]) == 's' && lower(ext[1]) == 'q' && lower(ext[2]) == 'l';
}

bool is_drive_prefix(std::string_view component) {
  return component.size() >= 2 && component[1] == ':' &&
         ((component[0] >= 'a' && component[0] <= 'z') || (component[0] >= 'A' && component[0] <= 'Z'));
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { close(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  bool close() {
    if (fd_ < 0) return true;
    int result = ::close(fd_);
    fd_ = -1;
    return result == 0;
  }

 private:
  int fd_;
};

// The canonical form of `root / relative`, which must exist and be reached without any symbolic
// link: canonicalisation then changes nothing but the spelling of "." components.
Expected<fs::path, AppError> canonical_without_links(const fs::path& root, const fs::path& relative) {
  fs::path joined = root / relative;
  std::error_code error;
  fs::path canonical = fs::canonical(joined, error);
  if (error) return Unexpected(sql_state_invalid());
  if (!is_within(root, canonical) || canonical != joined.lexically_normal()) return Unexpected(sql_state_invalid());
  return canonical;
}

}  // namespace

AppError sql_state_invalid() { return AppError::of(ErrorCode::workspace_state_invalid); }

Json SqlFileEntry::to_json() const {
  Json out = Json::object();
  out["rootId"] = root_id;
  out["relativePath"] = relative_path;
  return out;
}

Json SqlLibraryFile::to_json() const {
  Json out = Json::object();
  out["rootId"] = root_id;
  out["relativePath"] = relative_path;
  out["content"] = content;
  return out;
}

Expected<fs::path, AppError> checked_relative_sql_path(std::string_view relative_path) {
  if (relative_path.empty() || relative_path.find('\0') != std::string_view::npos) {
    return Unexpected(sql_state_invalid());
  }
  if (relative_path.front() == '/' || relative_path.front() == '\\') return Unexpected(sql_state_invalid());
  fs::path checked;
  std::string_view last;
  bool first = true;
  std::size_t start = 0;
  while (start <= relative_path.size()) {
    std::size_t end = relative_path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = relative_path.size();
    std::string_view component = relative_path.substr(start, end - start);
    start = end + 1;
    if (first && is_drive_prefix(component)) return Unexpected(sql_state_invalid());
    first = false;
    if (component == "..") return Unexpected(sql_state_invalid());
    last = component;
    if (component.empty() || component == ".") continue;
    checked /= fs::path(std::string(component));
  }
  // The extension belongs to the last component as written: "a.sql/" names a folder, not a file.
  if (checked.empty() || !has_sql_extension(last)) return Unexpected(sql_state_invalid());
  return checked;
}

bool is_within(const fs::path& root, const fs::path& candidate) {
  auto r = root.begin();
  auto c = candidate.begin();
  for (; r != root.end(); ++r, ++c) {
    // A trailing separator shows up as an empty final component of the root.
    if (r->empty() && std::next(r) == root.end()) return true;
    if (c == candidate.end() || *r != *c) return false;
  }
  return true;
}

Expected<fs::path, AppError> canonical_directory(const fs::path& path) {
  std::error_code error;
  fs::path canonical = fs::canonical(path, error);
  if (error || !fs::is_directory(canonical, error) || error) return Unexpected(sql_state_invalid());
  return canonical;
}

Expected<fs::path, AppError> resolve_sql_file_path(const fs::path& root, std::string_view relative_path) {
  ONDREL_ASSIGN_OR_RETURN(auto relative, checked_relative_sql_path(relative_path));
  return canonical_without_links(root, relative);
}

Expected<void, AppError> collect_sql_files(const fs::path& root, const fs::path& directory, std::string_view root_id,
                                           std::vector<SqlFileEntry>& list) {
  std::error_code error;
  fs::directory_iterator it(directory, error);
  if (error) return Unexpected(sql_state_invalid());
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) return Unexpected(sql_state_invalid());
    const fs::directory_entry& entry = *it;
    auto status = entry.symlink_status(error);
    if (error) return Unexpected(sql_state_invalid());
    if (fs::is_symlink(status)) continue;
    if (fs::is_directory(status)) {
      ONDREL_RETURN_IF_ERROR(collect_sql_files(root, entry.path(), root_id, list));
      continue;
    }
    if (!fs::is_regular_file(status) || !has_sql_extension(entry.path().filename().string())) continue;
    fs::path canonical = fs::canonical(entry.path(), error);
    if (error) return Unexpected(sql_state_invalid());
    if (!is_within(root, canonical)) continue;
    list.push_back(SqlFileEntry{std::string(root_id), utf8::to_valid(canonical.lexically_relative(root).generic_string())});
  }
  if (error) return Unexpected(sql_state_invalid());
  return {};
}

Expected<std::vector<SqlFileEntry>, AppError> list_sql_files_under(const fs::path& root, std::string_view root_id) {
  std::vector<SqlFileEntry> list;
  ONDREL_RETURN_IF_ERROR(collect_sql_files(root, root, root_id, list));
  std::stable_sort(list.begin(), list.end(),
                   [](const SqlFileEntry& a, const SqlFileEntry& b) { return a.relative_path < b.relative_path; });
  return list;
}

Expected<SqlLibraryFile, AppError> open_sql_file_under(const fs::path& root, std::string_view root_id,
                                                       std::string_view relative_path) {
  ONDREL_ASSIGN_OR_RETURN(auto path, resolve_sql_file_path(root, relative_path));
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) return Unexpected(sql_state_invalid());
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uintmax_t>(info.st_size) > kSqlFileMaxBytes) {
    return Unexpected(sql_state_invalid());
  }
  // Bounded read: a file that grew after the size check is refused, not read whole.
  std::string content(kSqlFileMaxBytes + 1, '\0');
  std::size_t total = 0;
  while (total < content.size()) {
    ssize_t got = ::read(fd.get(), content.data() + total, content.size() - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Unexpected(sql_state_invalid());
    }
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  if (total > kSqlFileMaxBytes) return Unexpected(sql_state_invalid());
  content.resize(total);
  if (!utf8::is_valid(content)) return Unexpected(sql_state_invalid());
  return SqlLibraryFile{std::string(root_id), std::string(relative_path), std::move(content)};
}

Expected<SqlLibraryFile, AppError> create_sql_file_under(const fs::path& root, std::string_view root_id,
                                                         std::string_view relative_path) {
  ONDREL_ASSIGN_OR_RETURN(auto relative, checked_relative_sql_path(relative_path));
  fs::path parent = relative.parent_path();
  fs::path folder = root;
  if (!parent.empty()) {
    ONDREL_ASSIGN_OR_RETURN(auto canonical_parent, canonical_without_links(root, parent));
    std::error_code error;
    if (!fs::is_directory(canonical_parent, error)) return Unexpected(sql_state_invalid());
    folder = canonical_parent;
  }
  fs::path target = folder / relative.filename();
  // O_EXCL refuses an existing name, a dangling link included, in the same step as the create.
  FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd.valid() || !fd.close()) return Unexpected(sql_state_invalid());
  std::string answered(relative_path);
  std::replace(answered.begin(), answered.end(), '\\', '/');
  return SqlLibraryFile{std::string(root_id), std::move(answered), std::string()};
}

Expected<void, AppError> save_sql_file_under(const fs::path& root, std::string_view relative_path,
                                             std::string_view content) {
  if (content.size() > kSqlFileMaxBytes) return Unexpected(sql_state_invalid());
  ONDREL_ASSIGN_OR_RETURN(auto path, resolve_sql_file_path(root, relative_path));
  std::error_code error;
  if (!fs::is_regular_file(fs::symlink_status(path, error)) || error) return Unexpected(sql_state_invalid());
  std::string name = path.filename().string();
  if (name.empty() || !utf8::is_valid(name)) return Unexpected(sql_state_invalid());
  return replace_file_atomically(path, content);
}

Expected<void, AppError> replace_file_atomically(const fs::path& target, std::string_view content) {
  // Keep the target's permission bits; a new file gets the usual default.
  struct stat info {};
  const bool exists = ::lstat(target.c_str(), &info) == 0;
  const auto mode = static_cast<fs::perms>(exists ? info.st_mode & 07777 : 0666);
  if (!platform::replace_file_whole(target, content, mode, exists ? platform::ModeRule::exact : platform::ModeRule::umasked)) {
    return Unexpected(sql_state_invalid());
  }
  return {};
}

}  // namespace ondrel::sql_files
