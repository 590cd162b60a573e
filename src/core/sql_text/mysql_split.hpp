#pragma once
// MySQL and MariaDB text cut into statements the way the server reads it under the session's
// sql_mode, with the client-side DELIMITER command; refuses what cannot be checked before it runs.

#include <string_view>
#include <vector>

#include "base/expected.hpp"
#include "contracts/error.hpp"
#include "core/sql_text/statement_records.hpp"

namespace ondrel::sql_text {

// `sql_mode` is the comma-separated mode list as the server reports it (may be empty). Each
// statement's sql runs from its first significant character up to its delimiter, so white space
// and comments before the delimiter belong to it. Every failure is sql_invalid_scope.
Expected<std::vector<SplitStatement>, AppError> split_mysql_statements(std::string_view text, std::string_view sql_mode);

}  // namespace ondrel::sql_text
