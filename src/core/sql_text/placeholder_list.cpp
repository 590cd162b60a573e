#include "core/sql_text/placeholder_list.hpp"

namespace ondrel::sql_text {

std::string sql_placeholder_list(std::size_t count) {
  std::string out;
  if (count == 0) return out;
  out.reserve(count * 3 - 2);
  for (std::size_t i = 0; i < count; ++i) out += i == 0 ? "?" : ", ?";
  return out;
}

}  // namespace ondrel::sql_text
