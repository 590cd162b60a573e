#pragma once

#include <string>

namespace ondrel::platform {

// OpenSSL is the TLS library on every platform. Drains OpenSSL's thread error queue into one display text; `fallback` when the queue is empty.
std::string take_openssl_error(const char* fallback);

}  // namespace ondrel::platform
