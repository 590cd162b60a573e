#pragma once
// An advisory lock on a file that only one holder at a time can have, across processes: the holder
// keeps it until the lock object goes (or the process ends, whatever way it ends).

#include <filesystem>
#include <string>

#include "base/expected.hpp"

namespace ondrel::platform {

struct FileLockRefusal {
  bool held_elsewhere = false;  // another holder has it; otherwise the lock file could not be used
  std::string reason;
};

class ExclusiveFileLock {
 public:
  // Creates the lock file (0600, never through a link) when missing and takes the lock without
  // waiting.
  static Expected<ExclusiveFileLock, FileLockRefusal> try_acquire(const std::filesystem::path& file);

  ExclusiveFileLock(ExclusiveFileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  ExclusiveFileLock& operator=(ExclusiveFileLock&& other) noexcept;
  ExclusiveFileLock(const ExclusiveFileLock&) = delete;
  ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;
  ~ExclusiveFileLock();

 private:
  explicit ExclusiveFileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace ondrel::platform
