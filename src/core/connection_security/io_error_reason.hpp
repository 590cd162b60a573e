#pragma once
// Short lower-case reasons for operating-system errors, for messages shown to the user.

#include <string>
#include <system_error>

namespace ondrel::connection_security {

std::string io_error_reason(std::error_code error);

}  // namespace ondrel::connection_security
