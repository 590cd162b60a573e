#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/login_account.hpp"

namespace ondrel::platform {

// The account database decides, not USER or LOGNAME: those are whatever the caller's environment
// says.
std::optional<std::string> login_user_name() {
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    const int status = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (status == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (status != 0 || found == nullptr || found->pw_name == nullptr) return std::nullopt;
    return std::string(found->pw_name);
  }
}

}  // namespace ondrel::platform
