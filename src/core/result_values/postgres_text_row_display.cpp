#include "core/result_values/postgres_text_row_display.hpp"

#include <string>
#include <utility>

namespace ondrel::result_values {

void postgres_text_row_for_display(const pgwire::RowBatch& rows, std::size_t row, std::size_t first_column,
                                   std::size_t end_column, std::uint64_t limit, RowDisplayBudget& budget,
                                   std::vector<SqlValue>& out) {
  for (std::size_t column = first_column; column < end_column; ++column) {
    const auto cell = rows.cell(row, column);
    SqlValue value = !cell                                ? SqlValue::null()
                     : over_value_limit(cell->size(), limit) ? SqlValue::unavailable(std::string(kOverDisplayLimitReason))
                                                             : SqlValue::text(std::string(*cell));
    out.push_back(charge_row_display_budget(budget, std::move(value)));
  }
}

}  // namespace ondrel::result_values
