#pragma once
// The verdict on one T-SQL statement from its words. Coarse on purpose: read-only only for a short
// list of harmless statement kinds without any word that writes, locks, runs server commands or
// changes the session; everything else the rules cannot place is high risk.

#include <span>

#include "core/sql_text/statement_records.hpp"

namespace ondrel::sql_text {

StatementVerdict classify_tsql_statement(std::span<const StatementWord> words);

}  // namespace ondrel::sql_text
