#include "platform/openssl_error.hpp"

#include "openssl_text/error_queue.hpp"

namespace ondrel::platform {

std::string take_openssl_error(const char* fallback) { return openssl_text::take_error_queue(fallback); }

}  // namespace ondrel::platform
