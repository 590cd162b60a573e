#include "core/result_values/row_display_budget.hpp"

#include <string>
#include <utility>

namespace ondrel::result_values {
namespace {

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace

SqlValue charge_row_display_budget(RowDisplayBudget& budget, SqlValue value) {
  const std::uint64_t cost = sql_value_cost(value);
  if (budget.remaining >= cost) {
    budget.remaining -= cost;
    budget.used = saturating_add(budget.used, cost);
    return value;
  }
  SqlValue replacement = SqlValue::unavailable(std::string(budget.reason));
  const std::uint64_t replacement_cost = sql_value_cost(replacement);
  budget.remaining = budget.remaining > replacement_cost ? budget.remaining - replacement_cost : 0;
  budget.used = saturating_add(budget.used, replacement_cost);
  return replacement;
}

}  // namespace ondrel::result_values
