#pragma once
// The account the process runs as, as the system's account database names it.

#include <optional>
#include <string>

namespace ondrel::platform {

// The login name of the process's real user, as raw bytes; none when the system cannot say.
std::optional<std::string> login_user_name();

}  // namespace ondrel::platform
