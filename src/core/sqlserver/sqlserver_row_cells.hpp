#pragma once
// Reading the cells of a SQL Server result row by position, as catalog and server-information
// queries do: as text, as a whole number, as a truth value.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "quorvane/tds/result_set.hpp"

namespace ondrel::sqlserver {

// The cell's text (sqlserver_cell_text); none for NULL or a position past the last column.
std::optional<std::string> sqlserver_cell_text_at(const quorvane::TdsRow& row, std::size_t index);

// tinyint, smallint, int and bigint as they are; a text that is a decimal whole number once
// trimmed of white space (an optional leading sign, nothing else, within 64 bits); a decimal's
// integer part when it fits. None for anything else, NULL or a missing column.
std::optional<std::int64_t> sqlserver_cell_i64(const quorvane::TdsRow& row, std::size_t index);

// bit as it is; tinyint and int as non-zero. None for every other kind, NULL or a missing column.
std::optional<bool> sqlserver_cell_bool(const quorvane::TdsRow& row, std::size_t index);

}  // namespace ondrel::sqlserver
