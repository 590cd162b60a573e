#include "core/sqlserver/sqlserver_identifiers.hpp"

#include "core/sql_text/identifier_quoting.hpp"

namespace ondrel::sqlserver {

std::string quote_sqlserver_ident(std::string_view name) {
  return sql_text::quote_identifier(name, sql_text::IdentifierQuotes::brackets);
}

std::string quote_sqlserver_qualified(std::string_view schema, std::string_view name) {
  return quote_sqlserver_ident(schema) + "." + quote_sqlserver_ident(name);
}

}  // namespace ondrel::sqlserver
