#pragma once
// Drains OpenSSL's error queue of the calling thread into one text ("reason; reason; ..."), so that
// no stale entry is left for the next operation to report; `fallback` when the queue was empty.

#include <string>
#include <string_view>

#include <openssl/err.h>

namespace openssl_text {

inline std::string take_error_queue(std::string_view fallback) {
  std::string text;
  while (const unsigned long code = ERR_get_error()) {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    if (!text.empty()) text += "; ";
    text += buffer;
  }
  return text.empty() ? std::string(fallback) : text;
}

}  // namespace openssl_text
