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

std::string quote_sqlserver_qualified(std::string_view schema, std::string_view name) {
  return quote_sqlserver_ident(schema) + "." + quote_sqlserver_ident(name);
}

}  // namespace ondrel::sqlserver
