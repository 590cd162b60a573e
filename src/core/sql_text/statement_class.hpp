#pragma once
// The ddl / dml / other label of a planned statement, read from its leading words.

#include <string_view>

#include "core/sql_text/statement_records.hpp"

namespace ondrel::sql_text {

SqlStatementClass classify_statement_class(std::string_view sql);

}  // namespace ondrel::sql_text
