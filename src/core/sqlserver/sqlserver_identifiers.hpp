#pragma once
// T-SQL identifiers quoted for statements we build.

#include <string>
#include <string_view>

namespace ondrel::sqlserver {

// "[" + the name with every "]" doubled + "]"; nothing else needs escaping inside brackets.
std::string quote_sqlserver_ident(std::string_view name);

}  // namespace ondrel::sqlserver
