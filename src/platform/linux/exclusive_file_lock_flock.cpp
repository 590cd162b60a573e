#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/exclusive_file_lock.hpp"

namespace ondrel::platform {

// flock() belongs to the open file description: the lock goes with the descriptor, also when the
// process is killed, and a second open of the same file in this process does not share it.
Expected<ExclusiveFileLock, FileLockRefusal> ExclusiveFileLock::try_acquire(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Unexpected(FileLockRefusal{false, "cannot open " + file.string() + ": " + std::strerror(errno)});
  ExclusiveFileLock lock(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
    return Unexpected(FileLockRefusal{false, file.string() + " is not a lock file of this user"});
  }
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return lock;
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return Unexpected(FileLockRefusal{true, file.string() + " is locked by another process"});
    return Unexpected(FileLockRefusal{false, "cannot lock " + file.string() + ": " + std::strerror(errno)});
  }
}

ExclusiveFileLock& ExclusiveFileLock::operator=(ExclusiveFileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

ExclusiveFileLock::~ExclusiveFileLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace ondrel::platform
