#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/private_files.hpp"
#include "platform/secure_random.hpp"

namespace ondrel::platform {
namespace {

std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

// Closes the descriptor on every path out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and reports whether the close succeeded (a delayed write error shows here).
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

}  // namespace

Expected<void, std::string> ensure_private_folder(const std::filesystem::path& folder) {
  if (folder.has_parent_path() && folder.parent_path() != folder) {
    std::error_code error;
    std::filesystem::create_directories(folder.parent_path(), error);
    if (error) return Unexpected("cannot create " + folder.parent_path().string() + ": " + error.message());
  }
  // The mode given here is only narrowed by the umask; the checks below settle it either way.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return Unexpected(errno_text("cannot create " + folder.string()));
  // Inspected and narrowed through one descriptor, so a link swapped in meanwhile is refused.
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir.valid()) {
    if (errno == ELOOP || errno == ENOTDIR) return Unexpected(folder.string() + " is not a folder of its own (a link or a file)");
    return Unexpected(errno_text("cannot open " + folder.string()));
  }
  struct stat info {};
  if (::fstat(dir.get(), &info) != 0) return Unexpected(errno_text("cannot inspect " + folder.string()));
  if (info.st_uid != ::geteuid()) return Unexpected(folder.string() + " belongs to another user");
  if ((info.st_mode & 07777) != 0700 && ::fchmod(dir.get(), 0700) != 0) {
    return Unexpected(errno_text("cannot close " + folder.string() + " to other users"));
  }
  return {};
}

Expected<void, std::string> replace_file_whole(const std::filesystem::path& file, std::string_view content,
                                               std::filesystem::perms mode, ModeRule rule) {
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  std::uint8_t random[8];
  if (!fill_secure_random(random)) return Unexpected("cannot name a temporary file in " + folder.string());
  std::string suffix;
  for (const std::uint8_t byte : random) {
    suffix.push_back("0123456789abcdef"[byte >> 4]);
    suffix.push_back("0123456789abcdef"[byte & 0x0f]);
  }
  const std::string temporary = (folder / ("." + file.filename().string() + "." + suffix + ".tmp")).string();
  const auto bits = static_cast<mode_t>(mode) & 07777;
  // A name of our own, made new here (O_EXCL) and never through a link: nothing planted is reused.
  Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, bits));
  if (!fd.valid()) return Unexpected(errno_text("cannot create a file in " + folder.string()));
  auto fail = [&](const std::string& what) -> Expected<void, std::string> {
    auto reason = errno_text(what);
    ::unlink(temporary.c_str());
    return Unexpected(std::move(reason));
  };
  if (rule == ModeRule::exact && ::fchmod(fd.get(), bits) != 0) return fail("cannot set the mode of " + temporary);
  if (!write_all(fd.get(), content) || ::fsync(fd.get()) != 0) return fail("cannot write " + temporary);
  if (!fd.close()) return fail("cannot write " + temporary);
  // rename() replaces whatever the name is, a link included, without following it.
  if (::rename(temporary.c_str(), file.c_str()) != 0) return fail("cannot replace " + file.string());
  // The rename itself is durable only once the folder is flushed.
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
  return {};
}

Expected<void, std::string> write_private_file(const std::filesystem::path& file, std::string_view content) {
  return replace_file_whole(file, content, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace ondrel::platform
