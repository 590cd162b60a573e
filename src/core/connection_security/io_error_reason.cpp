#include "core/connection_security/io_error_reason.hpp"

namespace ondrel::connection_security {

std::string io_error_reason(std::error_code error) {
  const std::error_condition condition = error.default_error_condition();
  if (condition == std::errc::no_such_file_or_directory) return "file not found";
  if (condition == std::errc::permission_denied || condition == std::errc::operation_not_permitted) {
    return "permission denied";
  }
  if (condition == std::errc::connection_refused) return "connection refused";
  if (condition == std::errc::connection_reset) return "connection reset";
  if (condition == std::errc::host_unreachable) return "host unreachable";
  if (condition == std::errc::network_unreachable) return "network unreachable";
  if (condition == std::errc::address_not_available) return "address not available";
  if (condition == std::errc::timed_out) return "timed out";
  std::string text = error.message();
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

}  // namespace ondrel::connection_security
