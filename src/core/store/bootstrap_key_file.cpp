#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/store/bootstrap_key_store.hpp"
#include "core/store/store_notes.hpp"

namespace ondrel::store {
namespace {

constexpr std::uint8_t kFormatVersion = 0x01;
constexpr std::size_t kFileSize = 1 + kStoreKeySize;

// Closes the descriptor on every path out.
struct FileDescriptor {
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
  bool close() {
    const int own = fd;
    fd = -1;
    return ::close(own) == 0;
  }
};

Unexpected<AppError> refused(const std::filesystem::path& path, const std::string& why) {
  note_store_reason(path.filename().string() + " " + why);
  return Unexpected(secure_storage_activation_failed());
}

Unexpected<AppError> refused_errno(const std::filesystem::path& path, const std::string& doing) {
  return refused(path, "could not be " + doing + ": " + std::strerror(errno));
}

bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
  std::size_t written = 0;
  while (written < size) {
    const ssize_t put = ::write(fd, data + written, size - written);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(put);
  }
  return true;
}

void sync_folder(const std::filesystem::path& path) {
  FileDescriptor folder{::open(path.parent_path().empty() ? "." : path.parent_path().c_str(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (folder.fd >= 0) ::fsync(folder.fd);
}

}  // namespace

Expected<std::optional<platform::SecretBytes>, AppError> BootstrapKeyFile::load(const std::filesystem::path& path) {
  // The key is taken only from a file of this user's own that nobody else can read: not through a
  // link (which could point at any file), and never blocking on a pipe planted at the name.
  FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)};
  if (file.fd < 0) {
    if (errno == ENOENT) return std::optional<platform::SecretBytes>{};
    if (errno == ELOOP) return refused(path, "is a link; the key is read only from a file of its own");
    return refused_errno(path, "opened");
  }
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return refused_errno(path, "inspected");
  if (!S_ISREG(info.st_mode)) return refused(path, "is not a regular file");
  if (info.st_uid != ::geteuid()) return refused(path, "belongs to another user");
  if ((info.st_mode & 077) != 0) return refused(path, "can be read or changed by other users");
  // One byte more than a valid file, so that a longer file is seen as invalid.
  platform::SecretBytes buffer(kFileSize + 1);
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const ssize_t got = ::read(file.fd, buffer.data() + filled, buffer.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return refused_errno(path, "read");
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled != kFileSize || buffer.data()[0] != kFormatVersion) {
    return refused(path, "is not a key file of this program (" + std::to_string(info.st_size) + " bytes)");
  }
  return std::optional<platform::SecretBytes>{platform::SecretBytes(buffer.data() + 1, kStoreKeySize)};
}

Expected<void, AppError> BootstrapKeyFile::store(const std::filesystem::path& path, const platform::SecretBytes& key) {
  if (key.size() != kStoreKeySize) return Unexpected(secure_storage_activation_failed());
  // Written whole under a name of this process's own and then linked into place: a crash never
  // leaves a short key file, and link() refuses a name that exists, so of two first starts at the
  // same moment exactly one key file wins and neither can install the other's half-written file.
  std::string temporary = path.string() + ".XXXXXX";
  FileDescriptor file{::mkostemp(temporary.data(), O_CLOEXEC)};
  if (file.fd < 0) return refused_errno(path, "created");
  auto fail = [&](const std::string& doing) -> Expected<void, AppError> {
    auto error = refused_errno(path, doing);
    ::unlink(temporary.c_str());
    return error;
  };
  platform::SecretBytes content(kFileSize);
  content.data()[0] = kFormatVersion;
  std::copy(key.data(), key.data() + kStoreKeySize, content.data() + 1);
  // The key must survive a crash right after this: the store is about to be encrypted with it.
  if (::fchmod(file.fd, 0600) != 0 || !write_all(file.fd, content.data(), content.size()) || ::fsync(file.fd) != 0) {
    return fail("written");
  }
  if (!file.close()) return fail("written");
  if (::link(temporary.c_str(), path.c_str()) != 0) {
    if (errno == EEXIST) {
      ::unlink(temporary.c_str());
      return Unexpected(secure_storage_activation_failed());  // another start's key won; the caller reads it
    }
    return fail("put in place");
  }
  ::unlink(temporary.c_str());
  sync_folder(path);
  return {};
}

Expected<void, AppError> BootstrapKeyFile::remove(const std::filesystem::path& path) {
  // The key bytes are overwritten before the name goes, so the file's blocks do not keep them.
  // Best effort: the removal itself is what counts.
  if (FileDescriptor file{::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)}; file.fd >= 0) {
    struct stat info {};
    if (::fstat(file.fd, &info) == 0 && S_ISREG(info.st_mode)) {
      const std::uint8_t zeros[kFileSize] = {};
      if (::pwrite(file.fd, zeros, sizeof zeros, 0) == static_cast<ssize_t>(sizeof zeros)) ::fsync(file.fd);
    }
  }
  if (::unlink(path.c_str()) != 0) return refused_errno(path, "removed");
  sync_folder(path);
  return {};
}

}  // namespace ondrel::store
