#pragma once
// T-SQL identifiers quoted for statements we build.

#include <string>
#include <string_view>

namespace ondrel::sqlserver {

// "[" + the name with every "]" doubled + "]"; nothing else needs escaping inside brackets.
std::string quote_sqlserver_ident(std::string_view name);

// "[schema].[name]", each part quoted as above.
std::string quote_sqlserver_qualified(std::string_view schema, std::string_view name);

}  // namespace ondrel::sqlserver
