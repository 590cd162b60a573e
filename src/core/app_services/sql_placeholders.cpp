#include "core/app_services/sql_placeholders.hpp"

namespace ondrel::app_services {

std::string sql_placeholder_list(std::size_t count) {
  std::string out;
  if (count == 0) return out;
  out.reserve(count * 3 - 2);
  for (std::size_t i = 0; i < count; ++i) out += i == 0 ? "?" : ", ?";
  return out;
}

}  // namespace ondrel::app_services
