#include "core/sqlserver/sqlserver_identifiers.hpp"

namespace ondrel::sqlserver {

std::string quote_sqlserver_ident(std::string_view name) {
  std::string quoted = "[";
  for (const char c : name) {
    if (c == ']') quoted += ']';
    quoted += c;
  }
  quoted += ']';
  return quoted;
}

}  // namespace ondrel::sqlserver
