#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/store/bootstrap_key_store.hpp"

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
};

}  // namespace

Expected<std::optional<platform::SecretBytes>, AppError> BootstrapKeyFile::load(const std::filesystem::path& path) {
  FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) {
    if (errno == ENOENT) return std::optional<platform::SecretBytes>{};
    return Unexpected(secure_storage_activation_failed());
  }
  // One byte more than a valid file, so that a longer file is seen as invalid.
  platform::SecretBytes buffer(kFileSize + 1);
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const ssize_t got = ::read(file.fd, buffer.data() + filled, buffer.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Unexpected(secure_storage_activation_failed());
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled != kFileSize || buffer.data()[0] != kFormatVersion) return Unexpected(secure_storage_activation_failed());
  return std::optional<platform::SecretBytes>{platform::SecretBytes(buffer.data() + 1, kStoreKeySize)};
}

Expected<void, AppError> BootstrapKeyFile::store(const std::filesystem::path& path, const platform::SecretBytes& key) {
  if (key.size() != kStoreKeySize) return Unexpected(secure_storage_activation_failed());
  // Written whole under a temporary name and then linked into place, so that a crash never leaves a
  // short key file behind; link() fails when the target exists, as creating a new file would.
  const std::filesystem::path temporary = path.string() + ".tmp";
  ::unlink(temporary.c_str());
  FileDescriptor file{::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
  if (file.fd < 0) return Unexpected(secure_storage_activation_failed());
  auto fail = [&]() -> Expected<void, AppError> {
    ::unlink(temporary.c_str());
    return Unexpected(secure_storage_activation_failed());
  };
  platform::SecretBytes content(kFileSize);
  content.data()[0] = kFormatVersion;
  std::copy(key.data(), key.data() + kStoreKeySize, content.data() + 1);
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t put = ::write(file.fd, content.data() + written, content.size() - written);
    if (put < 0) {
      if (errno == EINTR) continue;
      return fail();
    }
    written += static_cast<std::size_t>(put);
  }
  // The key must survive a crash right after this: the store is about to be encrypted with it.
  if (::fsync(file.fd) != 0) return fail();
  const int fd = file.fd;
  file.fd = -1;
  if (::close(fd) != 0) return fail();
  if (::link(temporary.c_str(), path.c_str()) != 0) return fail();
  ::unlink(temporary.c_str());
  FileDescriptor folder{::open(path.parent_path().empty() ? "." : path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (folder.fd >= 0) ::fsync(folder.fd);
  return {};
}

Expected<void, AppError> BootstrapKeyFile::remove(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) return Unexpected(secure_storage_activation_failed());
  return {};
}

}  // namespace ondrel::store
