#pragma once
// Reading the text columns of small catalog query results (key column names, formatted types).
// A column that is NULL or not of a text type cannot be read as text and fails the whole read.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/expected.hpp"
#include "contracts/error.hpp"
#include "pgwire/result.hpp"

namespace ondrel::postgres_sql {

// The first column of every row, in row order.
Expected<std::vector<std::string>, AppError> collect_first_column_texts(const pgwire::StatementResult& rows);

// The first two columns of every row.
Expected<std::vector<std::pair<std::string, std::string>>, AppError> collect_text_pairs(const pgwire::StatementResult& rows);

// The same pairs as a map from the first text to the second; a later row replaces an earlier one
// with the same first text.
Expected<std::map<std::string, std::string>, AppError> collect_text_map(const pgwire::StatementResult& rows);

}  // namespace ondrel::postgres_sql
