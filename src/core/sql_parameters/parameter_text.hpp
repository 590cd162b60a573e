#pragma once
// Rewrites of a run's SQL text at its parameter occurrences. The text between occurrences is copied
// byte for byte.

#include <string>
#include <string_view>
#include <vector>

#include "core/sql_parameters/sql_parameter_types.hpp"

namespace ondrel::sql_parameters {

// The names, each once, in order of first occurrence; a name's parameter number is its 1-based
// position here.
std::vector<std::string> distinct_parameter_names(const std::vector<SqlParameterReference>& references);

// True when every occurrence lies inside the text and none overlaps another, taken in start order.
bool references_fit(std::string_view sql, const std::vector<SqlParameterReference>& references);

// Every occurrence replaced by the replacement of its name (`replacements[i]` belongs to
// `names[i]`). The references must fit the text.
std::string rewrite_parameters_with(std::string_view sql, const std::vector<SqlParameterReference>& references,
                                  const std::vector<std::string>& names, const std::vector<std::string>& replacements);

// Every occurrence replaced by "$" and its name's parameter number: the text the server prepares
// to tell each parameter's type.
std::string rewrite_parameters_numbered(std::string_view sql, const std::vector<SqlParameterReference>& references);

// Every occurrence replaced by one "?".
std::string rewrite_parameters_as_markers(std::string_view sql, const std::vector<SqlParameterReference>& references);

}  // namespace ondrel::sql_parameters
