#include <cerrno>
#include <unistd.h>

#include "platform/remove_file.hpp"

namespace ondrel::platform {

Expected<void, std::error_code> remove_file_if_present(const std::filesystem::path& file) {
  // std::filesystem::remove would also delete an empty folder; only files are meant here.
  if (::unlink(file.c_str()) == 0 || errno == ENOENT) return {};
  return Unexpected(std::error_code(errno, std::generic_category()));
}

}  // namespace ondrel::platform
