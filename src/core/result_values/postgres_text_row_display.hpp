#pragma once
// Rows of a PostgreSQL simple (text) query as the page shows them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/result_values/row_display_budget.hpp"
#include "core/result_values/sql_value.hpp"
#include "pgwire/result.hpp"

namespace ondrel::result_values {

// Appends one value per column of [first_column, end_column) of row `row`, in column order: NULL
// is null, a text over `limit` bytes unavailable (tested before it is copied), anything else text;
// each is charged against `budget` before it is appended. Text rows never give numbers, booleans
// or JSON on this road.
void postgres_text_row_for_display(const pgwire::RowBatch& rows, std::size_t row, std::size_t first_column,
                                   std::size_t end_column, std::uint64_t limit, RowDisplayBudget& budget,
                                   std::vector<SqlValue>& out);

}  // namespace ondrel::result_values
